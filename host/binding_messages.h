/* Every text the model binding shows or prints, in one place. Internal. */
#ifndef TESK_BINDING_MESSAGES_H
#define TESK_BINDING_MESSAGES_H

/* Why a model library was refused (the file name goes before them). */
#define MSG_LIB_NOT_FOUND "no such file"
/* The %s takes the reason as text. Strings with a conversion are printf formats, so the arguments
   must match them in number and type. */
#define MSG_LIB_UNREADABLE "cannot be read (%s)"
#define MSG_LIB_NOT_SHARED "not a loadable shared library (%s)"
#define MSG_LIB_NO_TABLE "not a model library: it has no ordinal table"
/* Takes two ints in this order: the entries found, then the entries needed. */
#define MSG_LIB_SHORT_TABLE "ordinal table too short (%d entries, %d needed)"
#define MSG_LIB_MISSING_ORDINAL "ordinal %d is missing"
#define MSG_LIB_STRAY_ORDINAL "ordinal %d points outside every loaded library"
#define MSG_LIB_FOREIGN_ORDINAL "ordinal %d points into another library"
#define MSG_LIB_DATA_ORDINAL "ordinal %d points at data, not at a function of the library"
#define MSG_LIB_TABLE_NO_SIZE "its ordinal table has no recorded size"
#define MSG_LIB_TABLE_OUTSIDE "its ordinal table lies outside the library"
#define MSG_LIB_NO_IMAGE "its loaded segments cannot be found"
#define MSG_LIB_STILL_LOADED "an older library of this name is still loaded, and the new file cannot be opened under a name of its own beside it (%s)"
/* The load tried in a helper process first went wrong. */
#define MSG_PROBE_CRASHED "not a usable model library: loading it crashed (%s)"
/* %g expects a floating-point argument; passing an int here would be undefined behaviour. */
#define MSG_PROBE_TIMEOUT "not a usable model library: loading it took longer than %g seconds"
#define MSG_PROBE_STATUS "not a usable model library: the load check ended with status %d"
#define MSG_PROBE_NOT_STARTED "the load check could not be started (%s)"
#define MSG_LIB_OLD_VERSION "interface version %d is too old (3 or later needed)"
/* The library name is joined in as an adjacent literal, so GUI_REMOTE_LIBRARY must be a string
   literal macro defined wherever this message is used, and a percent sign in it would be read as a
   conversion. */
#define MSG_REMOTE_NOT_FOUND "remote client " GUI_REMOTE_LIBRARY " cannot be loaded (%s)"
#define MSG_REMOTE_CONNECT "remote client could not connect to \"%s\""
#define MSG_FMU_ADAPTER_NOT_FOUND "the FMU adapter libteskfmu.so cannot be loaded (%s)"
#define MSG_FMU_REFUSED "not a usable FMU"
#define MSG_RUN_IN_PROGRESS "a model run is in progress; stop it first"
#define MSG_EMPTY_PATH "no model path given"

/* Error form after a failed Open Model. */
#define MSG_LOAD_FAILED "Failed to load model."
#define MSG_TRY_AGAIN "Please try again."

/* Printed consistency problems. */
#define MSG_SIZEOF_UNKNOWN "Error: gui_get_sizeof, unknown var_type: %d\n"
/* Texts for binding::print bring their own newline, because print adds none. */
#define MSG_SET_VALUE_TARGET "Error: gui_set_data_value- unknown target\n"
#define MSG_SET_VALUE_NO_DATA "Error in gui_set_data_value: No data available for %s\n"
/* The index is a long, hence %ld; the name after it is empty when the widget has none. */
#define MSG_SET_VALUE_INDEX "Error: gui_set_data_value, index %ld outside the buffer of %s\n"
#define MSG_SET_VALUE_TYPE "Error: gui_set_data_value  unknown var type\n"
/* Supplies the newline that the refusal reasons above leave out. */
#define MSG_LOAD_MODEL_FAILED "gui_open_model: %s\n"
#define MSG_SECOND_RUN "gui_run_model: a run is already in progress\n"

/* Data files of a widget. */
#define MSG_LOAD_DATA_TITLE "Load TESK data file"
/* File selector filters: description and pattern, each ended by a zero
 * byte, and the list by an extra one (the literal's own). */
#define MSG_LOAD_DATA_FILTER "TESK data files (*.dat)\0*.dat\0"
#define MSG_SAVE_DATA_TITLE "Save TESK data file"
/* A zero byte ends the description, so strlen or a std::string made from this pointer would lose
   the pattern. The \0 escape also reads up to three octal digits, so a pattern starting with a
   digit from 0 to 7 would be partly swallowed. */
#define MSG_SAVE_DATA_FILTER "TESK data files (*.dat)\0*.dat\0"
/* show_variable_error sizes its buffer from this text plus the name, which is enough for one %s; a
   second conversion could cut the line. */
#define MSG_LOAD_VARIABLE_FAILED "Failed to load variable %s"
#define MSG_SAVE_VARIABLE_FAILED "Failed to save variable %s"

/* Scenarios. */
#define MSG_NO_FREE_DATASLOT "Error: No free dataslot!!!!\n"
#define MSG_SCEN_DATASET_INDEX "Error: Finding Dataset for Scenario %d\nIndex out of bounds.\n"
#define MSG_DATASET_SCEN_INDEX "Error finding scenario for dataset %d\nIndex out of bounds\n"
#define MSG_SCEN_FOLDER_LOST "Error: could not return to the current folder after a scenario template\n"
/* The error form has three lines at most and takes finished text, so a longer sentence is split
   into parts that must be shown in order. */
#define MSG_SCEN_EMPTY_NAME_1 "Can not load scenario with empty"
#define MSG_SCEN_EMPTY_NAME_2 "name. Please enter a unique name"
#define MSG_SCEN_EMPTY_NAME_3 "in the scenario manager."
#define MSG_SCEN_LIMIT_1 "Cannot load scenario. The maximum number"
#define MSG_SCEN_LIMIT_2 "of loaded scenarios is reached."
#define MSG_SCEN_LIMIT_3 "Please unload another scenario."
#define MSG_SCEN_LOAD_FAILED "Failed to load scenario:"
#define MSG_SCEN_SAVE_FAILED "Failed to save scenario:"
#define MSG_SCEN_CHECK "Please check the name or template"
#define MSG_SAVE_INPUTS_FAILED "Failed to save scenario %s."

/* The scenario description file. */
#define MSG_SCEN_FILE_SYNTAX "Syntax error in scenario file:"
#define MSG_SCEN_FILE_MISSING "Missing AUTHOR"
#define MSG_SCEN_FILE_COLOUR "COLOR needs a colour index from 0 to 255"
#define MSG_SCEN_FILE_LONG_LINE "Line longer than 1024 characters"
#define MSG_SCEN_FILE_OPEN_1 "Unable to open scenario description file"
#define MSG_SCEN_FILE_OPEN_2 "Please check the permission rights."

#endif
