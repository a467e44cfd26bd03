// The attribute gizmos: Layout, Domain, Range, the "Adding Widgets"
// variable list and the Copy gizmo. Each edits the selected widget or the
// template it shares; a change is applied at once and redraws what it
// affects; a value that cannot be taken is refused with a message and the
// old value shown again.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "gizmo_kit.h"
#include "graphs.h"
#include "item_data.h"
#include "model_items.h"
#include "model_loader.h"
#include "notice.h"
#include "options.h"
#include "render.h"
#include "viewer_state.h"

using namespace designer;

namespace {

// ---- shared pieces ---------------------------------------------------------

void redraw(TESK_VIEWNODE *n)
{
  if (n) gui_redraw_item(n);
}

// Runs the colour picker starting from the current colour. A negative result leaves both widget
// and button as they were; otherwise the widget is set, the button shows the new colour and the
// widget is redrawn.
void pick_into(G_UI_object button, TESK_VIEWNODE *n, int current,
               void (*set)(TESK_VIEWNODE *, int))
{
  if (!n) return;
  const int c = gui_pick_color(current, 0, 0);
  if (c < 0) return;
  set(n, c);
  show_color(button, c);
  redraw(n);
}

// True only when the node's id is a valid variable index in the loaded model. Code that passes
// this test may hand n->id to the model slots without checking it again.
bool is_variable(const TESK_VIEWNODE *n)
{
  return n && (n->item_class == TESK_CLASS_VARIABLE || n->item_class == TESK_CLASS_DOMAIN_VAR) &&
         n->id >= 0 && gui_model_loaded() && n->id < gui_model_slots()->MS_get_nvar();
}

void set_shown(G_UI_object o, bool shown)
{
  if (!o) return;
  if (shown) G_UI_show_object(o);
  else G_UI_hide_object(o);
}

void set_enabled(G_UI_object o, bool on)
{
  if (!o) return;
  if (on) G_UI_enable_object(o);
  else G_UI_disable_object(o);
}

// The ">>" button widens a gizmo to show its second column.
void add_widen(Gizmo &g, int x, int y)
{
  // The handler outlives this call, so it captures a pointer to the gizmo, which must stay in
  // place. The second column starts at x 260, outside the narrow width of 250. Below 2 * 250 - 10
  // = 490 the dialog counts as narrow and grows to 500; otherwise it goes back to 250.
  Gizmo *p = &g;
  add_button(g, "widen", x, y, 30, 22, ">>", [p] {
    int w = 0, h = 0;
    G_UI_get_object_size(p->dialog, &w, &h);
    const bool wide = w < 2 * p->width - 10;
    G_UI_set_object_size(p->dialog, wide ? 2 * p->width : p->width, h);
    G_UI_set_object_label((*p)["widen"], wide ? "<<" : ">>");
  });
}

// Folds the second column away and resets the button's label. Fill procedures call it after
// enabling their controls, because it has the last word on the widen button: that one works in
// design mode only.
void narrow(Gizmo &g)
{
  int w = 0, h = 0;
  G_UI_get_object_size(g.dialog, &w, &h);
  if (w > g.width) G_UI_set_object_size(g.dialog, g.width, h);
  G_UI_set_object_label(g["widen"], ">>");
  set_enabled(g["widen"], design_mode());
}

void empty_name_box()
{
  gui_error_box("A string should be entered", "in stead of empty one.", "Please try again");
}

// ---- Layout ----------------------------------------------------------------

void text_field(Gizmo &g, const char *name, int x, int y, int w,
                void (*set)(TESK_VIEWNODE *, const char *), int maxlen = 255)
{
  // Empty text reaches the setter as null, so a setter that needs a string wants a wrapper such as
  // set_label. The front texture redraws the father when there is one; the other fields redraw the
  // widget itself.
  Gizmo *p = &g;
  std::string key = name;
  add_input(g, name, x, y, w, 22, maxlen, [p, key, set] {
    TESK_VIEWNODE *n = selected_node();
    if (!n) return;
    const char *text = G_UI_get_input_string((*p)[key]);
    set(n, *text ? text : nullptr);
    redraw(n->father && key == "texture" ? n->father : n);
  });
}

// The member pointer names the colour field from which the picker starts, so one handler serves
// every colour button. The new colour is stored by the setter, not through the pointer.
void color_field(Gizmo &g, const char *name, int x, int y, int TESK_VIEWNODE::*field,
                 void (*set)(TESK_VIEWNODE *, int))
{
  Gizmo *p = &g;
  std::string key = name;
  add_button(g, name, x, y, 50, 22, "Color", [p, key, field, set] {
    TESK_VIEWNODE *n = selected_node();
    if (n) pick_into((*p)[key], n, n->*field, set);
  });
}

// These two turn the null that stands for empty text back into an empty string.
void set_label(TESK_VIEWNODE *n, const char *t) { gui_change_item_label(n, t ? t : ""); }
void set_helptext(TESK_VIEWNODE *n, const char *t) { gui_change_item_helptext(n, t ? t : ""); }

// Creates the controls and their handlers; the values come from fill_layout. Handlers look up the
// selected widget when they run, since the selection changes while the dialog stays open. Names
// containing "caption" matter: fill_layout leaves those labels out when it enables and disables
// controls.
void build_layout(Gizmo &g)
{
  Gizmo *p = &g;
  add_label(g, "widget_caption", 10, 8, 60, 20, "Widget");
  add_label(g, "widget", 70, 8, 140, 20, "");
  add_widen(g, 212, 6);
  add_label(g, "label_caption", 10, 36, 60, 20, "Label");
  text_field(g, "label", 70, 34, 115, set_label);
  color_field(g, "label_color", 190, 34, &TESK_VIEWNODE::label_color, gui_change_item_label_color);
  add_label(g, "fontstyle_caption", 10, 62, 60, 20, "Fontstyle");
  add_choice(g, "fontstyle", 70, 60, 170, 22,
             {"Helvetica", "Helvetica bold", "Courier", "Courier bold", "Symbol"}, [p] {
               TESK_VIEWNODE *n = selected_node();
               if (!n) return;
               // The font style is the row number itself, counted from 0, unlike the size,
               // alignment and risk choices, which count from 1.
               gui_change_lstyle(n, G_UI_get_choice_item((*p)["fontstyle"]));
               redraw(n);
             });
  add_label(g, "fontsize_caption", 10, 88, 60, 20, "Fontsize");
  add_choice(g, "fontsize", 70, 86, 170, 22,
             {"Small", "Medium", "Normal", "Big", "Large", "Huge"}, [p] {
               TESK_VIEWNODE *n = selected_node();
               if (!n) return;
               // Row 0, "Small", is size 1; fill_layout subtracts the 1 again. Both places must
               // change together.
               gui_change_lsize(n, G_UI_get_choice_item((*p)["fontsize"]) + 1);
               redraw(n);
             });
  add_label(g, "align_caption", 10, 114, 60, 20, "Alignment");
  add_choice(g, "align", 70, 112, 170, 22, {"Top", "Bottom", "Left", "Right", "Center"}, [p] {
    TESK_VIEWNODE *n = selected_node();
    if (!n) return;
    gui_change_item_align(n, G_UI_get_choice_item((*p)["align"]) + 1);
    redraw(n);
  });
  add_label(g, "boxtype_caption", 10, 140, 60, 20, "Boxtype");
  add_choice(g, "boxtype", 70, 138, 170, 22,
             {"Up box", "Down box", "Flat box", "Border box", "Shadow box", "Frame box",
              "Rounded box", "Rflat box", "Rshadow box"},
             [p] {
               TESK_VIEWNODE *n = selected_node();
               if (!n) return;
               // Box types start at 2 here: "Up box" in row 0 is stored as 2 and "Rshadow box" in
               // row 8 as 10. fill_layout subtracts the same 2.
               gui_change_item_boxtype(n, G_UI_get_choice_item((*p)["boxtype"]) + 2);
               // The box type redraws the father when there is one, as the front texture does.
               redraw(n->father ? n->father : n);
             });
  add_label(g, "front_caption", 10, 168, 60, 20, "Front");
  color_field(g, "color1", 70, 166, &TESK_VIEWNODE::color1, gui_change_item_color1);
  text_field(g, "texture", 125, 166, 115, gui_change_item_texture);
  add_label(g, "back_caption", 10, 194, 60, 20, "Back");
  color_field(g, "color2", 70, 192, &TESK_VIEWNODE::color2, gui_change_item_color2);
  add_toggle(g, "header", 10, 220, 60, 22, "Header", [p] {
    TESK_VIEWNODE *n = selected_node();
    if (!n) return;
    const int on = G_UI_get_button_state((*p)["header"]);
    gui_change_item_header(n, on);
    // The header's colour and texture controls are visible only while the header is on;
    // fill_layout applies the same rule when the selection changes.
    set_shown((*p)["header_color"], on);
    set_shown((*p)["header_texture"], on);
    redraw(n);
  });
  color_field(g, "header_color", 70, 220, &TESK_VIEWNODE::header_color,
              gui_change_item_header_color);
  text_field(g, "header_texture", 125, 220, 115, gui_change_item_header_texture);

  // The advanced column.
  const int X = 260;
  add_label(g, "picture_caption", X, 8, 60, 20, "Picture");
  text_field(g, "picture", X + 60, 6, 170, gui_change_item_picture);
  add_label(g, "overlay_caption", X, 34, 60, 20, "Overlay");
  text_field(g, "overlay", X + 60, 32, 170, gui_change_item_overlay);
  add_label(g, "helptext_caption", X, 60, 60, 20, "Helptext");
  add_input(g, "helptext", X + 60, 58, 170, 22, 255, [p] {
    TESK_VIEWNODE *n = selected_node();
    if (!n) return;
    set_helptext(n, G_UI_get_input_string((*p)["helptext"]));
    // The field is rewritten from the node, so it shows the help text as it was stored.
    G_UI_set_input_string((*p)["helptext"], n->helptext ? n->helptext : "");
  });
  add_label(g, "macro_caption", X, 86, 60, 20, "Macro");
  text_field(g, "macro", X + 60, 84, 170, gui_change_item_macro, 1024);
  add_label(g, "risk_caption", X, 112, 60, 20, "Risk");
  add_choice(g, "risk", X + 60, 110, 60, 22, {"None", "X", "Y"}, [p] {
    TESK_VIEWNODE *n = selected_node();
    if (!n) return;
    gui_change_item_risk(n, G_UI_get_choice_item((*p)["risk"]) + 1);
    redraw(n);
  });
  // Both risk inputs share one handler body, with i captured by value: 0 is the x value at x 385,
  // 1 the y value at x 440.
  for (int i = 0; i < 2; i++) {
    const char *key = i ? "risk_y" : "risk_x";
    add_input(g, key, X + 125 + i * 55, 110, 50, 22, 32, [p, key, i] {
      TESK_VIEWNODE *n = selected_node();
      if (!n) return;
      double v;
      if (read_double((*p)[key], &v)) {
        gui_change_item_risk_value(n, i, (float)v);
        redraw(n);
      } else {
        gui_error_box("The risk value should be a number.", nullptr, nullptr);
      }
      // Runs after success and failure alike: an accepted number is shown with the range's
      // decimals, and a refused one is replaced by the old value. Without a range 2 decimals are
      // used.
      show_number((*p)[key], i ? n->risk_y : n->risk_x, n->range ? n->range->ndec : 2);
    });
  }
  add_label(g, "toggles_caption", X, 140, 60, 20, "Toggles");
  add_toggle(g, "grid", X + 60, 138, 60, 22, "Grid", [p] {
    TESK_VIEWNODE *n = selected_node();
    if (!n) return;
    gui_change_item_par(n, G_UI_get_button_state((*p)["grid"]));
    redraw(n);
  });
  add_toggle(g, "input", X + 125, 138, 60, 22, "Input", [p] {
    TESK_VIEWNODE *n = selected_node();
    if (!n) return;
    gui_change_item_input(n, G_UI_get_button_state((*p)["input"]));
    redraw(n);
  });
  add_label(g, "colors_caption", X, 168, 60, 20, "Colors");
  add_label(g, "axis_caption", X + 60, 168, 30, 20, "Axis");
  color_field(g, "axis_color", X + 92, 166, &TESK_VIEWNODE::axis_color,
              gui_change_item_axis_color);
  add_label(g, "line_caption", X + 146, 168, 30, 20, "Line");
  color_field(g, "line_color", X + 178, 166, &TESK_VIEWNODE::line_color,
              gui_change_item_line_color);
}

// Shows the selected widget. Enabling comes first, then narrow, which sets the widen button by the
// mode, then the values. With nothing selected the controls are disabled and the remaining steps
// are skipped.
void fill_layout(Gizmo &g)
{
  TESK_VIEWNODE *n = selected_node();
  G_UI_set_object_label(g["widget"], widget_title(n).c_str());
  for (auto &c : g.controls)
    if (c.first != "widget" && c.first.find("caption") == std::string::npos)
      set_enabled(c.second, n != nullptr);
  narrow(g);
  if (!n) return;
  auto text = [&](const char *key, const char *value) {
    G_UI_set_input_string(g[key], value ? value : "");
  };
  text("label", n->label);
  text("texture", n->texture);
  text("header_texture", n->header_texture);
  text("picture", n->picture);
  text("overlay", n->overlay);
  text("helptext", n->helptext);
  text("macro", n->macro);
  G_UI_set_choice_item(g["fontstyle"], n->label_style);
  G_UI_set_choice_item(g["fontsize"], n->label_size - 1);
  const bool container = n->type == TESK_TYPE_CONTAINER;
  static const char *const aligns[] = {"Top", "Bottom", "Left", "Right", "Center"};
  // The choice is rebuilt at each fill because only a container is offered "Center", the fifth
  // entry. The stored alignment counts from 1, the rows from 0.
  G_UI_new_choice_items(g["align"], container ? 5 : 4, aligns);
  G_UI_set_choice_item(g["align"], n->label_align - 1);
  G_UI_set_choice_item(g["boxtype"], n->boxtype - 2);
  G_UI_set_choice_item(g["risk"], n->risk - 1);
  const int nd = n->range ? n->range->ndec : 2;
  show_number(g["risk_x"], n->risk_x, nd);
  show_number(g["risk_y"], n->risk_y, nd);
  G_UI_set_button_state(g["header"], n->header == 1);
  G_UI_set_button_state(g["grid"], n->mesh != 0);
  G_UI_set_button_state(g["input"], n->input == 1);
  set_shown(g["header_color"], n->header == 1);
  set_shown(g["header_texture"], n->header == 1);
  show_color(g["label_color"], n->label_color);
  show_color(g["color1"], n->color1);
  show_color(g["color2"], n->color2);
  show_color(g["header_color"], n->header_color);
  show_color(g["axis_color"], n->axis_color);
  show_color(g["line_color"], n->line_color);
  // What only model variables have.
  const bool var = is_variable(n);
  // Risk, grid and axis controls are hidden, not just disabled, for widgets that do not stand for
  // a variable of the loaded model.
  for (const char *k : {"risk", "risk_x", "risk_y", "risk_caption", "grid", "axis_color",
                        "axis_caption"})
    set_shown(g[k], var);
  // The line colour is offered only for a variable for which gui_ndims gives 0.
  const bool line = var && gui_ndims(n) == 0;
  set_shown(g["line_color"], line);
  set_shown(g["line_caption"], line);
  // A container has the input toggle at any time, a variable only at level 0. That agrees with
  // gui_create_default_widget, which switches input off at other levels.
  set_shown(g["input"], container || (var && n->level == 0));
}

// ---- Domain ----------------------------------------------------------------

TESK_DOMAIN_TEMPL *domain_of(TESK_VIEWNODE *n)
{
  // The Domain gizmo edits the widget's first domain only. Null means there is none, and each
  // handler that uses the template must test for it.
  return n && n->ndomains > 0 && n->domains ? n->domains[0] : nullptr;
}

void domain_changed(TESK_DOMAIN_TEMPL *t)
{
  // Several widgets can share a template, so its users are redrawn, not just the selected widget.
  // The three arguments are the domain, range and dimension template, with null for those that did
  // not change.
  gui_redraw_template_users(t, nullptr, nullptr);
}

void fill_domain(Gizmo &g);

// Each handler fetches the selected widget's template anew, checks the input, applies it and
// redraws the template's users. Inputs are then written back from the template, so a refused entry
// disappears.
void build_domain(Gizmo &g)
{
  Gizmo *p = &g;
  add_label(g, "widget_caption", 10, 8, 60, 20, "Widget");
  add_label(g, "widget", 70, 8, 140, 20, "");
  add_widen(g, 212, 6);
  add_label(g, "minmax_caption", 10, 36, 60, 20, "Min/Max");
  add_input(g, "min", 70, 34, 70, 22, 32, [p] {
    // The minimum may equal the maximum here, unlike in the Range gizmo. With a maximum of 10,
    // entering 10 is accepted and 12 gives a message.
    TESK_DOMAIN_TEMPL *t = domain_of(selected_node());
    double v;
    if (!t) return;
    if (!read_double((*p)["min"], &v))
      gui_error_box("The minimum should be a number.", nullptr, nullptr);
    else if (v > t->max)
      gui_error_box("Error: minimum value exceeded current", "maximum value for domain", nullptr);
    else {
      gui_set_domain_min(t, (float)v);
      domain_changed(t);
    }
    show_number((*p)["min"], t->min, t->ndec);
  });
  add_input(g, "max", 145, 34, 70, 22, 32, [p] {
    TESK_DOMAIN_TEMPL *t = domain_of(selected_node());
    double v;
    if (!t) return;
    if (!read_double((*p)["max"], &v))
      gui_error_box("The maximum should be a number.", nullptr, nullptr);
    else if (v < t->min)
      gui_error_box("Error: maximum value exceeded current", "minimum value for domain", nullptr);
    else {
      gui_set_domain_max(t, (float)v);
      domain_changed(t);
    }
    show_number((*p)["max"], t->max, t->ndec);
  });
  add_button(g, "auto", 218, 34, 30, 22, "Auto", [p] {
    TESK_DOMAIN_TEMPL *t = domain_of(selected_node());
    // A negative model_domain marks a template without a model domain, so there are no model
    // limits to go back to.
    if (!t || t->model_domain < 0) return;
    gui_set_domain_min(t, (float)gui_domain_model_min(t));
    gui_set_domain_max(t, (float)gui_domain_model_max(t));
    domain_changed(t);
    refill(*p);
  });
  add_label(g, "ndec_caption", 10, 62, 60, 20, "Decimals");
  add_input(g, "ndec", 70, 60, 50, 22, 8, [p] {
    TESK_DOMAIN_TEMPL *t = domain_of(selected_node());
    int v;
    if (!t) return;
    if (read_int((*p)["ndec"], &v) && v >= 0 && v <= 12) {
      gui_set_domain_ndec(t, v);
      domain_changed(t);
    } else {
      gui_error_box("The number of decimals should be a whole number", "from 0 to 12.", nullptr);
    }
    // A refill, not just this field, because the minimum, maximum and historical value are all
    // shown with this number of decimals.
    refill(*p);
  });
  add_label(g, "nticks_caption", 130, 62, 40, 20, "Ticks");
  add_input(g, "nticks", 170, 60, 50, 22, 8, [p] {
    TESK_DOMAIN_TEMPL *t = domain_of(selected_node());
    int v;
    if (!t) return;
    // At least one tick is required. No other field shows this number, so only this input is
    // rewritten.
    if (read_int((*p)["nticks"], &v) && v >= 1) {
      gui_set_domain_nticks(t, v);
      domain_changed(t);
    } else {
      gui_error_box("The number of ticks should be a whole number", "bigger or equal to 1.",
                    nullptr);
    }
    show_int((*p)["nticks"], t->nticks);
  });
  add_label(g, "format_caption", 10, 88, 60, 20, "Format");
  add_choice(g, "format", 70, 86, 150, 22, {"Decimal", "Exponential"}, [p] {
    TESK_DOMAIN_TEMPL *t = domain_of(selected_node());
    if (!t) return;
    gui_set_domain_format(t, G_UI_get_choice_item((*p)["format"]) + 1);
    domain_changed(t);
  });
  add_label(g, "unit_caption", 10, 114, 60, 20, "Unit");
  add_input(g, "unit", 70, 112, 150, 22, 64, [p] {
    TESK_DOMAIN_TEMPL *t = domain_of(selected_node());
    if (!t) return;
    gui_set_domain_unit(t, G_UI_get_input_string((*p)["unit"]));
    domain_changed(t);
  });
  const int X = 260;
  add_label(g, "historical_caption", X, 8, 70, 20, "Historical");
  add_input(g, "historical", X + 75, 6, 80, 22, 32, [p] {
    TESK_DOMAIN_TEMPL *t = domain_of(selected_node());
    double v;
    if (!t) return;
    // The historical value must lie within the window, both ends included. With a window of 0 to
    // 10, 10 is accepted and 11 refused.
    if (!read_double((*p)["historical"], &v))
      gui_error_box("The historic value should be a number.", nullptr, nullptr);
    else if (v < t->min)
      gui_error_box("Error: historic value exceeded current", "minimum value for domain", nullptr);
    else if (v > t->max)
      gui_error_box("Error: historic value exceeded current", "maximum value for domain", nullptr);
    else {
      gui_set_domain_historical(t, (int)v);
      domain_changed(t);
    }
    show_number((*p)["historical"], t->historical, t->ndec);
  });
  add_label(g, "template_caption", X, 34, 70, 20, "Template");
  add_input(g, "template", X + 75, 32, 150, 22, 128, [p] {
    TESK_VIEWNODE *n = selected_node();
    TESK_DOMAIN_TEMPL *t = domain_of(n);
    if (!t) return;
    // Typing a label switches the widget to the template with that label, creating it when there
    // is none. The template used before is not renamed, so other widgets that use it keep it.
    const char *label = G_UI_get_input_string((*p)["template"]);
    if (!*label) {
      empty_name_box();
    } else if (!t->label || strcmp(label, t->label) != 0) {
      TESK_DOMAIN_TEMPL *to = gui_find_domain_templ(label);
      if (!to) {
        // The new template starts as a copy of the current one's model domain, name, limits and
        // decimals. Ticks, format and unit are not arguments of this call and are set separately.
        to = gui_new_domain_templ(t->model_domain, t->name, label, t->min, t->max, t->ndec);
        if (to) {
          gui_set_domain_nticks(to, t->nticks);
          gui_set_domain_format(to, t->format);
          if (t->unit) gui_set_domain_unit(to, t->unit);
        }
      }
      // Only domain 0 is linked, the one domain_of returns. If no template could be created, the
      // old link stays and the refill shows the old label.
      if (to) gui_link_domain(n, to, 0);
      redraw(n);
    }
    refill(*p);
  });
  add_list(g, "templates", X, 60, 225, 85, [p] {
    TESK_VIEWNODE *n = selected_node();
    int count = 0, row = -1;
    G_UI_get_list_items((*p)["templates"], &count, &row);
    // Works only with exactly one selected row. The template is found again by its label, and
    // picking the current one changes nothing.
    const char *label = count == 1 ? G_UI_get_list_string((*p)["templates"], row) : nullptr;
    TESK_DOMAIN_TEMPL *to = label ? gui_find_domain_templ(label) : nullptr;
    if (!n || !to || to == domain_of(n)) return;
    gui_link_domain(n, to, 0);
    redraw(n);
    refill(*p);
  });
}

// Without a domain the controls other than the widget name are disabled, and filling stops before
// the template is read.
void fill_domain(Gizmo &g)
{
  TESK_VIEWNODE *n = selected_node();
  TESK_DOMAIN_TEMPL *t = domain_of(n);
  G_UI_set_object_label(g["widget"], widget_title(n).c_str());
  for (auto &c : g.controls)
    if (c.first != "widget") set_enabled(c.second, t != nullptr);
  narrow(g);
  if (!t) return;
  show_number(g["min"], t->min, t->ndec);
  show_number(g["max"], t->max, t->ndec);
  show_int(g["ndec"], t->ndec);
  show_int(g["nticks"], t->nticks);
  G_UI_set_choice_item(g["format"], t->format - 1);
  G_UI_set_input_string(g["unit"], t->unit ? t->unit : "");
  show_number(g["historical"], t->historical, t->ndec);
  G_UI_set_input_string(g["template"], t->label ? t->label : "");
  std::vector<const char *> labels;
  int row = -1;
  // Rows follow the order of the template list. The row is noted before its label is appended, so
  // it is the index the label gets; it stays -1 if the template is not in the list.
  for (TESK_DOMAIN_TEMPL *d = *gui_domain_list(); d; d = d->next) {
    if (d == t) row = (int)labels.size();
    labels.push_back(d->label ? d->label : "");
  }
  G_UI_new_list_items(g["templates"], (int)labels.size(), labels.data());
  if (row >= 0) G_UI_set_list_items(g["templates"], 1, &row);
}

// ---- Range -----------------------------------------------------------------

void range_changed(TESK_RANGE_TEMPL *t)
{
  gui_redraw_template_users(nullptr, t, nullptr);
}

// Limits follow the range's own format, which can be exponential; read_double accepts that
// notation when the field is read back.
void show_limit(G_UI_object input, double value, const TESK_RANGE_TEMPL *t)
{
  char buf[64];
  gui_format_number(buf, sizeof buf, value, t->format, t->ndec);
  G_UI_set_input_string(input, buf);
}

// The stacked drawings: a Filled graph piles its curves up at every domain
// point, a stacked bar chart (style 2) the bars of each class.
const int kStackedBars = 2;

// Working state handed through the context pointer of gui_for_each_combination. For bars, sums[j]
// belongs to classes[j] and both keep their length; for a graph, classes stays empty and sums
// grows to the longest curve read.
struct Stack {
  TESK_VIEWNODE *node;
  int bar;                   // the bar dimension of a bar chart, -1 for a graph
  std::vector<int> classes;  // its selected classes
  std::vector<double> sums;  // per domain point or per class
};

// Adds one combination of indices to the piles: a whole curve for a graph, one layer of bars for a
// bar chart. The unnamed count is not used; the bar branch takes the number of indices from
// n->ndims.
void add_to_stack(const int *indices, int, void *context)
{
  Stack &s = *static_cast<Stack *>(context);
  TESK_VIEWNODE *n = s.node;
  const int type = gui_node_var_type(n);
  if (s.bar < 0) {
    if (!gui_read_vn_data(n, indices, -1.0) || !n->data.values) return;
    // Values are stored with nelem elements per time point, and the first element of each is
    // taken. With ntime 3 and nelem 4 that means elements 0, 4 and 8. A nelem of 0 counts as 1, so
    // the index still advances.
    const int count = n->data.ntime, stride = n->data.nelem > 0 ? n->data.nelem : 1;
    if ((int)s.sums.size() < count) s.sums.resize((size_t)count, 0.0);
    for (int i = 0; i < count; i++)
      s.sums[(size_t)i] += gui_element_value(n->data.values, type, (long)i * stride);
    return;
  }
  // The indices belong to the caller, so a copy is changed: the bar dimension is replaced by each
  // selected class in turn while the other indices stay fixed.
  std::vector<int> index(indices, indices + n->ndims);
  for (size_t j = 0; j < s.classes.size(); j++) {
    index[(size_t)s.bar] = s.classes[j];
    double v;
    // A value that cannot be read adds nothing, and the rest of the pile is still counted.
    if (gui_widget_value(n, index.data(), &v)) s.sums[j] += v;
  }
}

// The value range a stacked drawing needs: from 0 (or the lowest pile,
// when values are negative) to the highest pile. False for a widget that
// does not stack.
bool stacked_range(TESK_VIEWNODE *n, double *lo, double *hi)
{
  // Example for a Filled graph: curves 1, 2 and 3, 4 pile up to 4 and 6, giving the range 0 to 6.
  // With sums -2 and 5 the range is -2 to 5. The sums matter here, since the extremes of the
  // single curves would cut the drawing off.
  Stack s{n, -1, {}, {}};
  if (n->type == TESK_TYPE_BAR_CHART && n->subtype == kStackedBars) {
    s.bar = gui_display_dimension(n);
    if (s.bar < 0) return false;
    const TESK_DIM_TEMPL *t = n->dims[s.bar];
    for (int i = 0; i < t->size; i++)
      if (t->selection[i]) s.classes.push_back(i);
    // One zero per selected class must be in place before the walk, because the bar branch adds to
    // sums by index and does not grow it.
    s.sums.assign(s.classes.size(), 0.0);
    // The bar dimension is left out of the walk, as add_to_stack runs through its classes itself.
    gui_for_each_combination(n, s.bar, add_to_stack, &s);
  } else if (n->type == TESK_TYPE_GRAPH && n->subtype == TESK_GRAPH_FILLED) {
    // A graph without dimensions has one curve and no combinations to walk, so it is added
    // directly. The graph branch only passes the indices on, which is why null can be given here.
    if (n->ndims <= 0) add_to_stack(nullptr, 1, &s);
    else gui_for_each_combination(n, -1, add_to_stack, &s);
  } else {
    return false;
  }
  // No class selected or no data read. The caller then falls back on the variable's own extremes.
  if (s.sums.empty()) return false;
  *lo = 0, *hi = 0;
  for (double v : s.sums) {
    if (v < *lo) *lo = v;
    if (v > *hi) *hi = v;
  }
  return true;
}

// Fits the range to every variable widget of the view that shares the selected widget's template,
// not just the selected one, because the new limits apply to all of them.
void auto_range(TESK_VIEWNODE *n)
{
  TESK_RANGE_TEMPL *t = n ? n->range : nullptr;
  if (!t || !n->view) return;
  // The data are those of the scenario the selected widget's pane shows.
  const TESK_MODEL_SLOTS *ms = gui_model_loaded() ? gui_model_slots() : nullptr;
  // The dataset in use is remembered, since the next lines switch to the one of the selected
  // widget's pane. It must be put back before the function can return.
  const int before = ms ? ms->MS_get_dataset() : -1;
  TESK_INSTANCE *selected = gui_state() ? gui_state()->selected : nullptr;
  gui_select_pane_dataset(selected ? gui_get_inst_screen(selected) : nullptr);
  // The limits start inverted, so the first widget replaces both. If no widget contributes, they
  // stay inverted and the test after the loop leaves the template alone.
  double lo = INFINITY, hi = -INFINITY;
  // The view's tree is walked with an explicit stack. The visiting order does not matter, as only
  // the smallest and largest values are kept, and a null root is skipped after popping.
  std::vector<TESK_VIEWNODE *> stack{n->view->root};
  while (!stack.empty()) {
    TESK_VIEWNODE *v = stack.back();
    stack.pop_back();
    if (!v) continue;
    for (TESK_VIEWNODE *c = v->child; c; c = c->next) stack.push_back(c);
    if (v->range != t || !is_variable(v)) continue;
    double a = 0, b = 0;
    // Stacked drawings need the height of their piles; other widgets take the variable's minimum
    // and maximum.
    if (!stacked_range(v, &a, &b)) gui_var_min_max(v->id, &a, &b);
    if (a < lo) lo = a;
    if (b > hi) hi = b;
  }
  if (before >= 0) ms->MS_set_dataset(before);
  if (!(lo <= hi)) return;
  // A nearly constant variable gets room on both sides: 5 to 5 becomes 4.9 to 5.1. This keeps the
  // minimum below the maximum, as the Min and Max inputs also demand.
  if (hi - lo < 0.001) lo -= 0.1, hi += 0.1;
  gui_set_range_limits(t, (float)lo, (float)hi);
  range_changed(t);
}

// Handlers work on the selected widget's range template, which other widgets may share, so changes
// go through range_changed. The second column switches templates and edits qualifiers; qualifier
// edits are collected in the fields and take effect on Ok.
void build_range(Gizmo &g)
{
  Gizmo *p = &g;
  add_label(g, "widget_caption", 10, 8, 60, 20, "Widget");
  add_label(g, "widget", 70, 8, 140, 20, "");
  add_widen(g, 212, 6);
  add_label(g, "unit_caption", 10, 36, 60, 20, "Unit");
  add_input(g, "unit", 70, 34, 170, 22, 64, [p] {
    TESK_RANGE_TEMPL *t = selected_node() ? selected_node()->range : nullptr;
    if (!t) return;
    gui_set_range_unit(t, G_UI_get_input_string((*p)["unit"]));
    range_changed(t);
  });
  // Lies in the same place as the unit input. fill_range shows the input in design mode and this
  // plain label otherwise.
  add_label(g, "unit_shown", 70, 36, 170, 20, "");
  add_label(g, "minmax_caption", 10, 62, 60, 20, "Min/Max");
  add_input(g, "min", 70, 60, 70, 22, 32, [p] {
    TESK_RANGE_TEMPL *t = selected_node() ? selected_node()->range : nullptr;
    double v;
    if (!t) return;
    // The minimum must stay strictly below the maximum: with a maximum of 10, entering 10 is
    // refused. The Max input applies the mirrored rule.
    if (!read_double((*p)["min"], &v))
      gui_error_box("The minimum should be a number.", nullptr, nullptr);
    else if (v >= t->max)
      gui_error_box("Error: minimum value exceeds current", "maximum value for range", nullptr);
    else {
      gui_set_range_limits(t, (float)v, t->max);
      range_changed(t);
    }
    show_limit((*p)["min"], t->min, t);
  });
  add_input(g, "max", 145, 60, 70, 22, 32, [p] {
    TESK_RANGE_TEMPL *t = selected_node() ? selected_node()->range : nullptr;
    double v;
    if (!t) return;
    if (!read_double((*p)["max"], &v))
      gui_error_box("The maximum should be a number.", nullptr, nullptr);
    else if (v <= t->min)
      gui_error_box("Error: maximum value exceeded current", "minimum value for range", nullptr);
    else {
      gui_set_range_limits(t, t->min, (float)v);
      range_changed(t);
    }
    show_limit((*p)["max"], t->max, t);
  });
  add_button(g, "auto", 218, 60, 30, 22, "Auto", [p] {
    auto_range(selected_node());
    // Refilled in any case, so the fields show the template's limits whether or not new ones were
    // found.
    refill(*p);
  });
  add_label(g, "ndec_caption", 10, 88, 60, 20, "Decimals");
  add_input(g, "ndec", 70, 86, 50, 22, 8, [p] {
    TESK_RANGE_TEMPL *t = selected_node() ? selected_node()->range : nullptr;
    int v;
    if (!t) return;
    if (read_int((*p)["ndec"], &v) && v >= 0 && v <= 12) {
      gui_set_range_ndec(t, v);
      range_changed(t);
    } else {
      gui_error_box("The number of decimals should be a whole number", "from 0 to 12.", nullptr);
    }
    // The decimals also govern how the two limits are shown, so the whole gizmo is filled again.
    // The format choice refills for the same reason.
    refill(*p);
  });
  add_label(g, "nticks_caption", 130, 88, 40, 20, "Ticks");
  add_input(g, "nticks", 170, 86, 50, 22, 8, [p] {
    TESK_RANGE_TEMPL *t = selected_node() ? selected_node()->range : nullptr;
    int v;
    if (!t) return;
    if (read_int((*p)["nticks"], &v) && v >= 1) {
      gui_set_range_nticks(t, v);
      range_changed(t);
    } else {
      char line[300];
      snprintf(line, sizeof line, "for range template %s", t->name ? t->name : "");
      gui_error_box("Error in specifying number of ticks:", line,
                    "The number should be bigger or equal to 1");
    }
    show_int((*p)["nticks"], t->nticks);
  });
  add_label(g, "format_caption", 10, 114, 60, 20, "Format");
  add_choice(g, "format", 70, 112, 150, 22, {"Decimal", "Exponential"}, [p] {
    TESK_RANGE_TEMPL *t = selected_node() ? selected_node()->range : nullptr;
    if (!t) return;
    gui_set_range_format(t, G_UI_get_choice_item((*p)["format"]) + 1);
    range_changed(t);
    refill(*p);
  });
  add_label(g, "qualifiers_caption", 10, 140, 60, 20, "Qualifiers");
  add_list(g, "qualifiers", 70, 140, 170, 80, [p] {
    TESK_RANGE_TEMPL *t = selected_node() ? selected_node()->range : nullptr;
    int count = 0, rows[2] = {-1, -1};
    G_UI_get_list_items((*p)["qualifiers"], &count, rows);
    if (count > 1) gui_report("Error: more than one qualifier selected\n");
    // Row numbers match positions in the template's qualifier list because fill_range lists them
    // in that order, including those without a label.
    TESK_QUALIFIER *q = t && count == 1 ? gui_qualifier_at(t, rows[0]) : nullptr;
    if (!q) return;
    show_number((*p)["qvalue"], q->value, t->ndec);
    G_UI_set_input_string((*p)["qlabel"], q->label ? q->label : "");
    show_color((*p)["qcolor"], q->color);
  });

  const int X = 260;
  add_label(g, "template_caption", X, 8, 70, 20, "Template");
  add_input(g, "template", X + 75, 6, 150, 22, 128, [p] {
    TESK_VIEWNODE *n = selected_node();
    if (!n || !n->range) return;
    const char *name = G_UI_get_input_string((*p)["template"]);
    if (!*name) empty_name_box();
    else if (!n->range->name || strcmp(name, n->range->name) != 0) {
      // Switches this one widget to the named template, so only the widget is redrawn, not the
      // users of a template.
      gui_change_range(n, name);
      redraw(n);
    }
    refill(*p);
  });
  add_list(g, "templates", X, 32, 225, 70, [p] {
    TESK_VIEWNODE *n = selected_node();
    int count = 0, row = -1;
    G_UI_get_list_items((*p)["templates"], &count, &row);
    const char *name = count == 1 ? G_UI_get_list_string((*p)["templates"], row) : nullptr;
    if (!n || !name || (n->range && n->range->name && !strcmp(name, n->range->name))) return;
    gui_change_range(n, name);
    redraw(n);
    refill(*p);
  });
  add_label(g, "qualifier_caption", X, 108, 70, 20, "Qualifier");
  // Add and Edit exclude each other: switching one on releases the other. Both may be off, and Ok
  // then changes nothing.
  add_toggle(g, "qadd", X, 130, 50, 22, "Add", [p] {
    if (G_UI_get_button_state((*p)["qadd"])) G_UI_set_button_state((*p)["qedit"], 0);
  });
  add_toggle(g, "qedit", X + 55, 130, 50, 22, "Edit", [p] {
    if (G_UI_get_button_state((*p)["qedit"])) G_UI_set_button_state((*p)["qadd"], 0);
  });
  add_button(g, "qdelete", X + 110, 130, 55, 22, "Delete", [p] {
    TESK_RANGE_TEMPL *t = selected_node() ? selected_node()->range : nullptr;
    int count = 0, rows[2] = {-1, -1};
    G_UI_get_list_items((*p)["qualifiers"], &count, rows);
    if (!t || count != 1) return;
    gui_delete_qualifier_entry(t, rows[0]);
    // Both modes are released, so a following Ok cannot act on the row that has just been deleted.
    G_UI_set_button_state((*p)["qadd"], 0);
    G_UI_set_button_state((*p)["qedit"], 0);
    range_changed(t);
    refill(*p);
  });
  add_label(g, "qvalue_caption", X, 158, 45, 20, "Value");
  // Value and label have no handler; they are read when Ok is pressed.
  add_input(g, "qvalue", X + 45, 156, 60, 22, 32, nullptr);
  add_label(g, "qlabel_caption", X + 110, 158, 40, 20, "Label");
  add_input(g, "qlabel", X + 150, 156, 75, 22, 128, nullptr);
  add_button(g, "qcolor", X, 184, 50, 22, "Color", [p] {
    // The picked colour is kept in the shared state until Ok stores it in a qualifier. A negative
    // result keeps the previous one.
    int c = gui_pick_color(st().pending_color, 0, 0);
    if (c >= 0) {
      show_color((*p)["qcolor"], c);
      st().pending_color = c;
    }
  });
  // Cancel is a plain refill: fill_range empties the fields, releases Add and Edit and resets the
  // pending colour.
  add_button(g, "qcancel", X + 110, 184, 55, 22, "Cancel", [p] { refill(*p); });
  add_button(g, "qok", X + 170, 184, 55, 22, "Ok", [p] {
    TESK_RANGE_TEMPL *t = selected_node() ? selected_node()->range : nullptr;
    if (!t) return;
    double v;
    // The number is checked before the mode, so Ok with an invalid value gives the message even
    // when neither Add nor Edit is on.
    if (!read_double((*p)["qvalue"], &v)) {
      gui_error_box("The qualifier value should be a number.", nullptr, nullptr);
      return;
    }
    const char *label = G_UI_get_input_string((*p)["qlabel"]);
    int count = 0, rows[2] = {-1, -1};
    G_UI_get_list_items((*p)["qualifiers"], &count, rows);
    // Add needs no selected row, while Edit needs exactly one, which says which qualifier to
    // change. In other cases nothing is redrawn and the fields keep what was typed.
    if (G_UI_get_button_state((*p)["qadd"]))
      gui_add_qualifier(t, v, label, st().pending_color);
    else if (G_UI_get_button_state((*p)["qedit"]) && count == 1)
      gui_change_qualifier_entry(t, rows[0], v, label, st().pending_color);
    else
      return;
    range_changed(t);
    refill(*p);
  });
}

void fill_range(Gizmo &g)
{
  TESK_VIEWNODE *n = selected_node();
  TESK_RANGE_TEMPL *t = n ? n->range : nullptr;
  G_UI_set_object_label(g["widget"], widget_title(n).c_str());
  for (auto &c : g.controls)
    if (c.first != "widget") set_enabled(c.second, t != nullptr);
  // Must follow the loop above, which also enables the widen button; narrow then sets it by the
  // mode.
  narrow(g);
  const bool design = design_mode();
  // Exactly one of the two unit controls is visible, depending on the mode. This is settled before
  // the early return, so it holds without a range too.
  set_shown(g["unit"], design);
  set_shown(g["unit_shown"], !design);
  if (!t) return;
  G_UI_set_input_string(g["unit"], t->unit ? t->unit : "");
  G_UI_set_object_label(g["unit_shown"], t->unit ? t->unit : "");
  show_limit(g["min"], t->min, t);
  show_limit(g["max"], t->max, t);
  show_int(g["ndec"], t->ndec);
  show_int(g["nticks"], t->nticks);
  G_UI_set_choice_item(g["format"], t->format - 1);
  std::vector<const char *> labels;
  for (TESK_QUALIFIER *q = t->qualifiers; q; q = q->next) labels.push_back(q->label ? q->label : "");
  G_UI_new_list_items(g["qualifiers"], (int)labels.size(), labels.data());
  G_UI_set_input_string(g["template"], t->name ? t->name : "");
  std::vector<const char *> names;
  int row = -1;
  for (TESK_RANGE_TEMPL *r = *gui_range_list(); r; r = r->next) {
    if (r == t) row = (int)names.size();
    names.push_back(r->name ? r->name : "");
  }
  G_UI_new_list_items(g["templates"], (int)names.size(), names.data());
  if (row >= 0) G_UI_set_list_items(g["templates"], 1, &row);
  G_UI_set_button_state(g["qadd"], 0);
  G_UI_set_button_state(g["qedit"], 0);
  G_UI_set_input_string(g["qvalue"], "");
  G_UI_set_input_string(g["qlabel"], "");
  // The stored colour and the button must be reset together, otherwise Ok would use a colour other
  // than the one shown.
  st().pending_color = 2;
  show_color(g["qcolor"], 2);
}


// ---- Widget ----------------------------------------------------------------

std::vector<int> g_types;  // the type codes the Type choice offers

int type_code(const char *name)
{
  // Codes without a name are skipped. A name that no type has gives -1.
  for (int t = 0; t < TESK_TYPE_LIMIT; t++)
    if (gui_type_name(t) && !strcmp(gui_type_name(t), name)) return t;
  return -1;
}

bool is_scenario_dim(const TESK_DIM_TEMPL *d)
{
  return d && d->scenario;
}

// The types a widget may take, by its class and its variable.
std::vector<int> offered_types(const TESK_VIEWNODE *n)
{
  // Collects names first and converts them at the end, so the order here is the order of the
  // choice. A non-boolean variable without domains and with 2 dimensions gets Bar chart, Vector
  // Map, Raster Map, Pie chart and Grid; with 0 dimensions it gets Slider, Value slider, Dial and
  // Text.
  std::vector<const char *> names;
  if (n->item_class == TESK_CLASS_CONTAINER) names = {"Container"};
  else if (n->item_class == TESK_CLASS_SELECTOR) names = {"Button"};
  else if (is_variable(n)) {
    const TESK_MODEL_SLOTS *ms = gui_model_slots();
    const bool boolean = ms->MS_get_var_type(n->id) == 2;
    if (n->item_class == TESK_CLASS_DOMAIN_VAR && !boolean) names.push_back("Graph");
    const TESK_DOMAIN_TEMPL *d0 = n->ndomains > 0 && n->domains ? n->domains[0] : nullptr;
    // A domain variable is offered the other types besides Graph only when its first domain is the
    // time domain.
    const bool time_first = d0 && d0 == gui_time_domain_templ();
    if (n->item_class == TESK_CLASS_VARIABLE || time_first) {
      const int nd = gui_ndims(n);
      // A boolean is offered Button alone, whatever its number of dimensions.
      if (boolean) names.push_back("Button");
      else if (nd == 0) names.insert(names.end(), {"Slider", "Value slider", "Dial", "Text"});
      else {
        names.insert(names.end(), {"Bar chart", "Vector Map", "Raster Map", "Pie chart"});
        if (nd >= 2) names.push_back("Grid");
      }
    }
  }
  std::vector<int> codes;
  for (const char *name : names) codes.push_back(type_code(name));
  return codes;
}

// How many domains and dimensions a type shows.
void shown_counts(int type, int *domains, int *dims)
{
  *domains = type == TESK_TYPE_GRAPH ? 1 : 0;
  // Types not named here, such as the graph and the sliders, show no dimension of their own, and
  // the remaining dimensions are held at their selected classes.
  switch (type) {
  case TESK_TYPE_GRID: *dims = 2; break;
  case TESK_TYPE_BUTTON: case TESK_TYPE_BAR_CHART: case TESK_TYPE_RASTER_MAP:
  case TESK_TYPE_VECTOR_MAP: case TESK_TYPE_PIE_CHART: *dims = 1; break;
  default: *dims = 0; break;
  }
}

// The selection a widget gets with a new type.
void apply_type_defaults(TESK_VIEWNODE *n)
{
  // Must run after the new type is stored in n, as everything below is derived from n->type. It
  // sets which domains and dimensions are shown, then repairs the class selections, which live in
  // the dimension templates.
  int ndom, ndim;
  shown_counts(n->type, &ndom, &ndim);
  if (ndom > n->ndomains) gui_report("Error: in select domains\n");
  for (int i = 0; i < n->ndomains; i++) n->seldoms[i] = i < ndom;
  const int real = gui_ndims(n);
  if (ndim > real) gui_report("Error: in select dims\n");
  // The first dimensions are shown, but none past the count of gui_ndims. A grid with 3 such
  // dimensions gets 1, 1, 0.
  for (int i = 0; i < n->ndims; i++) n->seldims[i] = i < ndim && i < real;
  const int t = n->type;
  const bool single = t == TESK_TYPE_DIAL || t == TESK_TYPE_SLIDER || t == TESK_TYPE_TEXT ||
                      t == TESK_TYPE_VALUE_SLIDER;
  const bool one_each = t == TESK_TYPE_BUTTON || t == TESK_TYPE_GRID ||
                        t == TESK_TYPE_RASTER_MAP || t == TESK_TYPE_VECTOR_MAP ||
                        t == TESK_TYPE_PIE_CHART;
  for (int i = 0; i < real; i++) {
    TESK_DIM_TEMPL *d = n->dims[i];
    if (!d) continue;
    // A dimension that is not shown may hold only one class for these types. Graphs and bar charts
    // are in neither group, so their sets of classes survive the change.
    if (!n->seldims[i] && (single || one_each)) gui_set_single(d);
    // A shown dimension with no class selected gets its first class, so that the widget has
    // something to show.
    if (n->seldims[i] && one_each && gui_dim_nselected(d) == 0) gui_set_dim_selected(d, 0, 1);
  }
  // Only graphs and bar charts keep several scenarios side by side. For other types the scenario
  // dimension goes back to a single class.
  if (t != TESK_TYPE_GRAPH && t != TESK_TYPE_BAR_CHART) {
    TESK_INSTANCE *inst = selected_instance();
    TESK_SCREEN *pane = inst ? gui_get_inst_screen(inst) : nullptr;
    for (int i = 0; i < n->ndims; i++) {
      TESK_DIM_TEMPL *d = n->dims[i];
      if (!is_scenario_dim(d)) continue;
      d->some = 0;
      for (int k = 0; k < d->size; k++) gui_set_dim_selected(d, k, 0);
      // The class is the scenario the pane shows, or class 0 when there is no pane or its scenario
      // lies beyond the dimension's size.
      const int shown = pane && pane->scenario < d->size ? pane->scenario : 0;
      gui_set_dim_selected(d, shown, 1);
    }
  }
}

void fill_widget(Gizmo &g);

void build_widget(Gizmo &g)
{
  Gizmo *p = &g;
  add_label(g, "widget_caption", 10, 8, 60, 20, "Widget");
  add_label(g, "widget", 70, 8, 170, 20, "");
  add_label(g, "class_caption", 10, 34, 60, 20, "Class");
  add_label(g, "class", 70, 34, 170, 20, "");
  add_label(g, "type_caption", 10, 60, 60, 20, "Type");
  // The choice is created empty, because its entries depend on the selected widget; fill_widget
  // supplies them together with g_types.
  add_choice(g, "type", 70, 58, 170, 22, {}, [p] {
    TESK_VIEWNODE *n = selected_node();
    const int k = G_UI_get_choice_item((*p)["type"]);
    // The row is checked against g_types before it is used as an index, and choosing the present
    // type again does not reset the selections.
    if (!n || k < 0 || k >= (int)g_types.size() || g_types[k] == n->type) return;
    change_item_type(n, g_types[k]);
    // The old subtype number may not exist for the new type, in which case the first one is taken.
    // This precedes the refill, which shows the subtype.
    if (n->subtype > gui_subtype_count(n->type)) gui_change_item_subtype(n, 1);
    apply_type_defaults(n);
    redraw(n);
    refill(*p);
  });
  add_label(g, "subtype_caption", 10, 86, 60, 20, "Subtype");
  add_choice(g, "subtype", 70, 84, 170, 22, {}, [p] {
    TESK_VIEWNODE *n = selected_node();
    if (!n) return;
    const int k = G_UI_get_choice_item((*p)["subtype"]) + 1;
    if (k == n->subtype || k > gui_subtype_count(n->type)) return;
    gui_change_item_subtype(n, k);
    redraw(n);
  });
  add_label(g, "dimension_caption", 10, 112, 60, 20, "Dimension");
  add_list(g, "dims", 70, 112, 170, 70, [p] {
    TESK_VIEWNODE *n = selected_node();
    if (!n || n->item_class == TESK_CLASS_SELECTOR) return;
    int count = 0;
    // Room for every dimension plus one, so the vector is never empty and its data can be handed
    // to the toolkit even with no dimensions.
    std::vector<int> rows(n->ndims + 1);
    G_UI_get_list_items((*p)["dims"], &count, rows.data());
    int ndom, allowed;
    shown_counts(n->type, &ndom, &allowed);
    // More rows than the type can show are refused by a refill, which restores the old marks. A
    // bar chart allows 1 and a grid 2.
    if (count > allowed) {
      refill(*p);
      return;
    }
    // Must be the same count fill_widget lists, so that row i means dimension i. A bar chart also
    // lists the dimensions beyond gui_ndims.
    const int listed = n->type == TESK_TYPE_BAR_CHART ? n->ndims : gui_ndims(n);
    for (int i = 0; i < listed; i++) n->seldims[i] = 0;
    for (int k = 0; k < count; k++)
      if (rows[k] < listed) n->seldims[rows[k]] = 1;
    for (int i = 0; i < listed; i++) {
      TESK_DIM_TEMPL *d = n->dims[i];
      if (!d) continue;
      if ((n->type == TESK_TYPE_GRID || n->type == TESK_TYPE_BUTTON) && n->seldims[i] &&
          gui_dim_nselected(d) == 0)
        gui_set_dim_selected(d, 0, 1);
      // On a button only the selected dimension may show a set of classes; the others go back to a
      // single one.
      if (n->type == TESK_TYPE_BUTTON) d->some = n->seldims[i];
    }
    redraw(n);
  });
}

std::string describe(const TESK_VIEWNODE *n)
{
  // Example: storage type 0, name "mod.temp", sizes 3 and 4 and a domain named "t" give "real
  // temp[3, 4](t)". The part of the name up to its first dot is dropped, and a type code outside 0
  // to 4 gives no prefix. Nodes that are not variables show their label.
  if (!is_variable(n)) return n->label ? n->label : "";
  const TESK_MODEL_SLOTS *ms = gui_model_slots();
  static const char *const kinds[] = {"real ", "integer ", "boolean ", "void ", "double "};
  const int st = ms->MS_get_var_type(n->id);
  std::string s = st >= 0 && st <= 4 ? kinds[st] : "";
  const char *name = ms->MS_get_var_name(n->id);
  const char *dot = name ? strchr(name, '.') : nullptr;
  s += dot ? dot + 1 : (name ? name : "");
  int nd = 0, *sizes = nullptr;
  ms->MS_get_var_dimensions(n->id, &nd, &sizes);
  for (int i = 0; i < nd && sizes; i++) s += (i ? ", " : "[") + std::to_string(sizes[i]);
  if (nd > 0) s += "]";
  int ndom = 0, *doms = nullptr;
  ms->MS_get_var_domains(n->id, &ndom, &doms);
  for (int i = 0; i < ndom && doms; i++) {
    const char *dn = ms->MS_get_domain_name(doms[i]);
    s += std::string(i ? ", " : "(") + (dn ? dn : "");
  }
  if (ndom > 0) s += ")";
  return s;
}

// Besides showing the widget this renews g_types, and it can change the widget: a subtype beyond
// the listed ones is set back to 1.
void fill_widget(Gizmo &g)
{
  TESK_VIEWNODE *n = selected_node();
  for (auto &c : g.controls) set_enabled(c.second, n != nullptr);
  G_UI_set_object_label(g["widget"], n ? shorten(describe(n)).c_str() : "");
  if (!n) return;
  const char *cls = gui_class_name(n->item_class);
  if (!cls) gui_report("Error: unknown class for model item %d\n", n->item_class);
  G_UI_set_object_label(g["class"], cls ? cls : "");
  g_types = offered_types(n);
  std::vector<const char *> names;
  // Stays -1 when the widget's present type is not among those offered, so no entry is shown as
  // chosen.
  int current = -1;
  for (size_t i = 0; i < g_types.size(); i++) {
    if (g_types[i] == n->type) current = (int)i;
    names.push_back(gui_type_name(g_types[i]));
  }
  G_UI_new_choice_items(g["type"], (int)names.size(), names.data());
  G_UI_set_choice_item(g["type"], current);
  std::vector<const char *> subs;
  for (int k = 1; k <= gui_subtype_count(n->type); k++) {
    const char *name = gui_subtype_name(n->type, k);
    // A graph draws "Filled" only while at most one dimension shows a set.
    int sets = 0;
    for (int i = 0; i < n->ndims; i++) sets += n->dims[i] && n->dims[i]->some;
    if (n->type == TESK_TYPE_GRAPH && name && !strcmp(name, "Filled") && sets >= 2) continue;
    subs.push_back(name);
  }
  if (!gui_subtype_count(n->type)) gui_report("Undefined object\n");
  if (n->subtype > (int)subs.size()) gui_change_item_subtype(n, 1);
  G_UI_new_choice_items(g["subtype"], (int)subs.size(), subs.data());
  G_UI_set_choice_item(g["subtype"], n->subtype - 1);
  const bool design = design_mode();
  std::vector<std::string> dims;
  std::vector<int> rows;
  const int listed = n->type == TESK_TYPE_BAR_CHART ? n->ndims : gui_ndims(n);
  for (int i = 0; i < listed; i++) {
    const TESK_DIM_TEMPL *d = n->dims[i];
    // Design mode shows the template's name, use mode its label when it has one.
    const char *t = d ? (design || !d->label ? d->name : d->label) : nullptr;
    dims.push_back(t ? t : "unknown");
    if (n->seldims[i]) rows.push_back(i);
  }
  // The pointers are taken only after the vector of strings is complete, since growing it could
  // move the strings and leave the pointers dangling.
  std::vector<const char *> ptrs;
  for (const std::string &d : dims) ptrs.push_back(d.c_str());
  // Policy 2 goes with the grid, which shows two dimensions; the other types show at most one and
  // get policy 1.
  G_UI_set_list_policy(g["dims"], n->type == TESK_TYPE_GRID ? 2 : 1);
  G_UI_new_list_items(g["dims"], (int)ptrs.size(), ptrs.data());
  if (n->item_class != TESK_CLASS_SELECTOR)
    G_UI_set_list_items(g["dims"], (int)rows.size(), rows.data());
}

// ---- Dimension -------------------------------------------------------------

struct DimState {
  TESK_VIEWNODE *node = nullptr;  // the widget the chosen dimension belongs to
  int dim = 0;                    // the chosen dimension of it
  int element = 0;                // the element the template column edits
} g_dim;

TESK_DIM_TEMPL *chosen_dim(TESK_VIEWNODE *n)
{
  // Dimension handlers get their template through this function, because it keeps g_dim valid:
  // another widget starts again at dimension 0 and element 0, and an index past the widget's
  // dimensions falls back to 0. The result is null when there is no dimension to edit.
  if (!n || n->ndims <= 0) return nullptr;
  if (n != g_dim.node) {
    g_dim.node = n;
    g_dim.dim = 0;
    g_dim.element = 0;
  }
  if (g_dim.dim >= n->ndims) g_dim.dim = 0;
  return n->dims[g_dim.dim];
}

int pane_scenario()
{
  TESK_INSTANCE *i = selected_instance();
  TESK_SCREEN *pane = i ? gui_get_inst_screen(i) : nullptr;
  // Scenario 0 stands in when no widget is selected or its pane is unknown.
  return pane ? pane->scenario : 0;
}

void dim_changed(TESK_DIM_TEMPL *t)
{
  gui_redraw_template_users(nullptr, nullptr, t);
}

// The first dimension of a raster or vector map. fill_dim disables the class list and its buttons
// for it.
bool map_dimension(const TESK_VIEWNODE *n, int index)
{
  return (n->type == TESK_TYPE_RASTER_MAP || n->type == TESK_TYPE_VECTOR_MAP) && index == 0;
}

// The first column chooses a dimension of the widget and the selected classes; the second edits
// the template, class by class, at g_dim.element. Both columns act on the template chosen_dim
// returns, and template changes redraw its users.
void build_dim(Gizmo &g)
{
  Gizmo *p = &g;
  add_label(g, "widget_caption", 10, 8, 60, 20, "Widget");
  add_label(g, "widget", 70, 8, 140, 20, "");
  add_widen(g, 212, 6);
  add_label(g, "dimension_caption", 10, 34, 60, 20, "Dimension");
  add_choice(g, "dimension", 70, 32, 170, 22, {}, [p] {
    g_dim.dim = G_UI_get_choice_item((*p)["dimension"]);
    // The element is reset because the newly chosen dimension may have fewer classes.
    g_dim.element = 0;
    refill(*p);
  });
  add_label(g, "classes_caption", 10, 60, 60, 20, "Classes");
  add_list(g, "classes", 70, 60, 170, 110, [p] {
    TESK_VIEWNODE *n = selected_node();
    TESK_DIM_TEMPL *t = chosen_dim(n);
    if (!t) return;
    std::vector<int> rows(t->size + 1);
    int count = 0;
    G_UI_get_list_items((*p)["classes"], &count, rows.data());
    // An empty selection is ignored here; Clear is the way to deselect all classes.
    if (count == 0) return;
    // While the scenario dimension is limited to one class, that class follows the pane. Picking
    // another row is undone here and the refill shows the pane's scenario again.
    if (t->scenario && !t->some) {
      for (int k = 0; k < t->size; k++) gui_set_dim_selected(t, k, k == pane_scenario());
    } else {
      // Selected rows are set only after all others are cleared, so the template ends with exactly
      // the rows of the list.
      for (int k = 0; k < t->size; k++) gui_set_dim_selected(t, k, 0);
      for (int k = 0; k < count; k++) gui_set_dim_selected(t, rows[k], 1);
    }
    dim_changed(t);
    refill(*p);
  });
  add_toggle(g, "one", 10, 176, 60, 22, "One", [p] {
    TESK_DIM_TEMPL *t = chosen_dim(selected_node());
    if (!t) return;
    // On limits the dimension to one class, which for the scenario dimension must be the pane's
    // scenario. Off only allows a set; the class selected so far stays.
    if (G_UI_get_button_state((*p)["one"])) {
      gui_set_single(t);
      if (t->scenario) {
        for (int k = 0; k < t->size; k++) gui_set_dim_selected(t, k, k == pane_scenario());
      }
    } else {
      t->some = 1;
    }
    dim_changed(t);
    refill(*p);
  });
  add_button(g, "clear", 75, 176, 60, 22, "Clear", [p] {
    TESK_DIM_TEMPL *t = chosen_dim(selected_node());
    // Clear and All act only while a set is allowed, since a single-class dimension cannot hold
    // none or all.
    if (!t || !t->some) return;
    for (int k = 0; k < t->size; k++) gui_set_dim_selected(t, k, 0);
    dim_changed(t);
    refill(*p);
  });
  add_button(g, "all", 140, 176, 60, 22, "All", [p] {
    TESK_DIM_TEMPL *t = chosen_dim(selected_node());
    if (!t || !t->some) return;
    // Index -1 addresses all classes at once.
    gui_set_dim_selected(t, -1, 1);
    dim_changed(t);
    refill(*p);
  });

  const int X = 260;
  add_label(g, "template_caption", X, 8, 60, 20, "Template");
  add_input(g, "template", X + 65, 6, 160, 22, 128, [p] {
    TESK_VIEWNODE *n = selected_node();
    TESK_DIM_TEMPL *t = chosen_dim(n);
    if (!t) return;
    const char *name = G_UI_get_input_string((*p)["template"]);
    if (!*name) empty_name_box();
    else if (!t->name || strcmp(name, t->name) != 0) {
      // g_dim.dim can be used as an index because chosen_dim, called above, has just checked it
      // for this widget.
      gui_change_dim(n, g_dim.dim, name);
      redraw(n);
    }
    refill(*p);
  });
  add_list(g, "templates", X, 32, 225, 60, [p] {
    TESK_VIEWNODE *n = selected_node();
    int count = 0, row = -1;
    G_UI_get_list_items((*p)["templates"], &count, &row);
    const char *name = count == 1 ? G_UI_get_list_string((*p)["templates"], row) : nullptr;
    TESK_DIM_TEMPL *t = chosen_dim(n);
    if (!t || !name || (t->name && !strcmp(name, t->name))) return;
    gui_change_dim(n, g_dim.dim, name);
    redraw(n);
    refill(*p);
  });
  add_label(g, "label_caption", X, 98, 60, 20, "Label");
  add_input(g, "label", X + 65, 96, 160, 22, 128, [p] {
    TESK_DIM_TEMPL *t = chosen_dim(selected_node());
    if (!t) return;
    gui_set_dim_templ_label(t, G_UI_get_input_string((*p)["label"]));
    dim_changed(t);
  });
  add_label(g, "mapfile_caption", X, 124, 60, 20, "Mapfile");
  add_input(g, "mapfile", X + 65, 122, 160, 22, 255, [p] {
    TESK_DIM_TEMPL *t = chosen_dim(selected_node());
    if (!t) return;
    const char *file = G_UI_get_input_string((*p)["mapfile"]);
    // An empty file name is passed as null, which means no map file.
    gui_set_dim_map_file(t, *file ? file : nullptr);
    dim_changed(t);
  });
  add_label(g, "type_caption", X, 150, 60, 20, "Type");
  add_choice(g, "type", X + 65, 148, 100, 22, {"Nominal", "Ordinal"}, [p] {
    TESK_DIM_TEMPL *t = chosen_dim(selected_node());
    if (!t) return;
    gui_change_dim_templ_type(t, G_UI_get_choice_item((*p)["type"]) + 1);
    dim_changed(t);
  });
  add_label(g, "no_caption", X, 176, 25, 20, "no.");
  add_label(g, "no", X + 28, 176, 35, 20, "");
  add_label(g, "class_caption", X + 65, 176, 40, 20, "Class");
  add_input(g, "class", X + 105, 174, 120, 22, 128, [p] {
    TESK_DIM_TEMPL *t = chosen_dim(selected_node());
    // The element is checked against the size, because the template may have changed since the
    // last fill.
    if (!t || g_dim.element >= t->size) return;
    gui_set_dim_label(t, g_dim.element, G_UI_get_input_string((*p)["class"]));
    // A renamed class no longer follows an order.
    if (t->type == TESK_DIM_ORDINAL) gui_change_dim_templ_type(t, TESK_DIM_NOMINAL);
    dim_changed(t);
    refill(*p);
  });
  for (int step : {-1, 1}) {
    add_button(g, step < 0 ? "prev" : "next", X + (step < 0 ? 0 : 30), 202, 25, 22,
               step < 0 ? "<" : ">", [p, step] {
                 TESK_DIM_TEMPL *t = chosen_dim(selected_node());
                 if (!t || t->size <= 0) return;
                 // Adding the size before taking the remainder keeps the result from going
                 // negative. With 4 classes, "<" at 0 gives (0 - 1 + 4) % 4 = 3, and ">" at 3
                 // gives 0.
                 g_dim.element = (g_dim.element + step + t->size) % t->size;
                 refill(*p);
               });
  }
  add_button(g, "color", X + 65, 202, 50, 22, "color", [p] {
    TESK_DIM_TEMPL *t = chosen_dim(selected_node());
    if (!t || g_dim.element >= t->size) return;
    const int c = gui_pick_color(t->line_colors[g_dim.element], 0, 0);
    if (c < 0) return;
    gui_dim_templ_change_color(t, g_dim.element, c);
    show_color((*p)["color"], c);
    dim_changed(t);
  });
}

// Renews both columns from the chosen dimension. The rules that disable single controls must
// follow the general enabling loop, or it would undo them.
void fill_dim(Gizmo &g)
{
  TESK_VIEWNODE *n = selected_node();
  TESK_DIM_TEMPL *t = chosen_dim(n);
  G_UI_set_object_label(g["widget"], widget_title(n).c_str());
  for (auto &c : g.controls)
    if (c.first != "widget") set_enabled(c.second, t != nullptr);
  narrow(g);
  if (!t) return;
  // The scenario dimension lists the scenarios loaded now.
  if (t->scenario) gui_sync_scenario_dim(t, pane_scenario());
  const bool design = design_mode();
  std::vector<std::string> names;
  for (int i = 0; i < n->ndims; i++) {
    const TESK_DIM_TEMPL *d = n->dims[i];
    const char *s = d ? (design || !d->label ? d->name : d->label) : nullptr;
    names.push_back(s ? s : "unknown");
  }
  std::vector<const char *> ptrs;
  for (const std::string &s : names) ptrs.push_back(s.c_str());
  G_UI_new_choice_items(g["dimension"], (int)ptrs.size(), ptrs.data());
  G_UI_set_choice_item(g["dimension"], g_dim.dim);
  // The classes and their selection.
  std::vector<std::string> labels;
  std::vector<int> rows;
  for (int k = 0; k < t->size; k++) {
    // A class without a label is shown by its number counted from 1, so class 0 appears as "1".
    labels.push_back(t->labels && t->labels[k] ? t->labels[k] : std::to_string(k + 1));
    if (t->selection[k]) rows.push_back(k);
  }
  // The pointer vector is reused for the class labels, and these strings must also be complete
  // before their addresses are taken.
  ptrs.clear();
  for (const std::string &s : labels) ptrs.push_back(s.c_str());
  // Several rows can be picked only when the dimension may show a set.
  G_UI_set_list_policy(g["classes"], t->some ? 2 : 1);
  G_UI_new_list_items(g["classes"], (int)ptrs.size(), ptrs.data());
  G_UI_set_list_items(g["classes"], (int)rows.size(), rows.data());
  // With more than 256 classes the list is still filled but cannot be used.
  set_enabled(g["classes"], t->size <= 256);
  G_UI_set_button_state(g["one"], !t->some);
  const bool mapped = n->type == TESK_TYPE_GRID || n->type == TESK_TYPE_RASTER_MAP ||
                      n->type == TESK_TYPE_VECTOR_MAP;
  // In a grid or map a dimension that is not shown has to stay at one class, so the toggle is
  // usable only for a shown one.
  set_enabled(g["one"], !mapped || n->seldims[g_dim.dim]);
  if (map_dimension(n, g_dim.dim))
    for (const char *k : {"classes", "one", "clear", "all"}) set_enabled(g[k], false);
  // The template column.
  G_UI_set_input_string(g["template"], t->name ? t->name : "");
  // Only named templates of the same size are offered, since classes are matched by index. The row
  // to mark counts the templates kept here, not their places in the full list.
  std::vector<const char *> same;
  int row = -1;
  for (TESK_DIM_TEMPL *d = *gui_dim_list(); d; d = d->next)
    if (d->size == t->size && d->name) {
      if (d == t) row = (int)same.size();
      same.push_back(d->name);
    }
  G_UI_new_list_items(g["templates"], (int)same.size(), same.data());
  if (row >= 0) G_UI_set_list_items(g["templates"], 1, &row);
  G_UI_set_input_string(g["label"], t->label ? t->label : "");
  G_UI_set_input_string(g["mapfile"], t->map_file ? t->map_file : "");
  G_UI_set_choice_item(g["type"], t->type - 1);
  // Checked again, because syncing the scenarios above may have made the dimension smaller than
  // the element.
  if (g_dim.element >= t->size) g_dim.element = 0;
  G_UI_set_object_label(g["no"], std::to_string(g_dim.element + 1).c_str());
  // A dimension without classes has no label or colour to read, hence the tests on the size here
  // and below.
  G_UI_set_input_string(g["class"], t->size ? labels[g_dim.element].c_str() : "");
  if (t->size) show_color(g["color"], t->line_colors[g_dim.element]);
}

// ---- Variable ("Adding Widgets") ------------------------------------------------

std::vector<std::string> g_vars;  // what the list shows

bool view_shows(const TESK_VIEW *view, const char *name)
{
  return view && gui_find_vn_by_name(view, name) != nullptr;
}

// Lists the model's variables that the current pane's view does not show yet and that contain the
// filter text, upper and lower case being distinct. g_vars is rebuilt each time, so a row number
// is valid only until the next fill.
void fill_vars(Gizmo &g)
{
  g_vars.clear();
  TESK_GUI *gs = gui_state();
  TESK_VIEW *view = gs && gs->current_pane ? gs->current_pane->view : nullptr;
  const std::string filter = G_UI_get_input_string(g["filter"]);
  if (gui_model_loaded()) {
    const TESK_MODEL_SLOTS *ms = gui_model_slots();
    const int n = ms->MS_get_nvar();
    for (int i = 0; i < n; i++) {
      const char *name = ms->MS_get_var_name(i);
      if (!name || view_shows(view, name)) continue;
      if (!filter.empty() && !strstr(name, filter.c_str())) continue;
      g_vars.push_back(name);
    }
  }
  std::vector<const char *> rows;
  for (const std::string &s : g_vars) rows.push_back(s.c_str());
  G_UI_new_list_items(g["list"], (int)rows.size(), rows.data());
  // With nothing chosen, the first listed variable becomes the one to add, so placing a widget can
  // start at once.
  if (!gui_adding_item() && !g_vars.empty()) gui_set_adding_item(g_vars[0].c_str());
  const char *cur = gui_adding_item();
  G_UI_set_input_string(g["object"], cur ? cur : "");
  // A name typed by hand need not be in the list, and then no row is marked.
  for (int i = 0; i < (int)g_vars.size(); i++)
    if (cur && g_vars[i] == cur) G_UI_set_list_items(g["list"], 1, &i);
}

void build_vars(Gizmo &g)
{
  Gizmo *p = &g;
  add_label(g, "filter_caption", 10, 8, 50, 20, "Filter");
  // A change of the filter only refills; fill_vars reads the text from the control itself.
  add_input(g, "filter", 60, 6, 180, 22, 128, [p] { refill(*p); });
  add_list(g, "list", 10, 34, 230, 210, [p] {
    int count = 0, row = -1;
    G_UI_get_list_items((*p)["list"], &count, &row);
    // The row is checked against g_vars because the vector can have been emptied since the list
    // was filled.
    if (count != 1 || row < 0 || row >= (int)g_vars.size()) return;
    gui_set_adding_item(g_vars[row].c_str());
    G_UI_set_input_string((*p)["object"], g_vars[row].c_str());
  });
  add_label(g, "object_caption", 10, 256, 50, 20, "Object");
  // The typed name is taken as it is, without a look at the model or the list.
  add_input(g, "object", 60, 254, 180, 22, 255, [p] {
    gui_set_adding_item(G_UI_get_input_string((*p)["object"]));
  });
}

// ---- Copy ------------------------------------------------------------------

// The attributes Paste copies, spelled out (the group caption above each
// line says what "colour" or "texture" belongs to).
const char *const kCopyNames[28] = {"left",        "centre",      "right",       "width",
                                    "top",         "middle",      "bottom",      "height",
                                    "label colour", "font style", "font size",   "alignment",
                                    "colour",      "shown",       "texture",     "colour",
                                    "box type",    "texture",     "picture",     "colour",
                                    "grid",        "input",       "risk area",   "axis colour",
                                    "line colour", "domains",     "dimensions",  "range"};

// The options live in the shared state, not in the toggles, so each change is followed by a refill
// that shows all 28 again.
void fill_copy(Gizmo &g)
{
  for (int i = 0; i < 28; i++)
    G_UI_set_button_state(g["o" + std::to_string(i)], gui_paste_option(i));
}

void build_copy(Gizmo &g)
{
  Gizmo *p = &g;
  // Rows of buttons: the group caption, then the options of each line.
  struct Line {
    // A null caption continues the group above: the line gets no heading and starts directly under
    // the previous row.
    const char *caption;
    std::initializer_list<int> options;
  };
  const Line lines[] = {{"Geometry", {0, 1, 2, 3}}, {nullptr, {4, 5, 6, 7}},
                        {"Label", {8, 9, 10, 11}},  {"Header", {12, 13, 14}},
                        {"Box", {15, 16, 17, 18}},  {"Background", {19, 20, 21, 22}},
                        {nullptr, {23, 24}},        {"Model", {25, 26, 27}}};
  // Integer division gives (400 - 25) / 4 = 93, so the four columns start at x 10, 103, 196 and
  // 289, with toggles 89 wide.
  const int col = (400 - 25) / 4;
  int y = 6;
  for (const Line &l : lines) {
    if (l.caption) {
      add_label(g, (std::string("caption_") + l.caption).c_str(), 10, y, 200, 18, l.caption);
      y += 20;
    }
    int c = 0;
    for (int o : l.options) {
      // The option number ties everything together: it names the control, picks its text from
      // kCopyNames and is the index gui_paste_attributes tests.
      const std::string key = "o" + std::to_string(o);
      add_toggle(g, key.c_str(), 10 + c++ * col, y, col - 4, 22, kCopyNames[o], [p, o] {
        const int on = G_UI_get_button_state((*p)["o" + std::to_string(o)]);
        gui_set_paste_option(o, on);
        // Left, centre and right (and top, centre, bottom) exclude each other.
        if (on && (o <= 2 || (o >= 4 && o <= 6))) {
          // Options 3 and 7, width and height, stay outside the exclusive groups. Switching on 5
          // gives first = 4 and clears 4 and 6.
          const int first = o <= 2 ? 0 : 4;
          for (int k = first; k < first + 3; k++)
            if (k != o) gui_set_paste_option(k, 0);
        }
        refill(*p);
      });
    }
    y += 26;
  }
  add_button(g, "clear", 10, y + 8, 80, 25, "Clear", [p] {
    for (int i = 0; i < 28; i++) gui_set_paste_option(i, 0);
    refill(*p);
  });
  add_button(g, "all", 100, y + 8, 80, 25, "All", [p] {
    // All cannot mean every option, because the positions exclude each other. Options 1, 2, 5 and
    // 6 stay off, which leaves left and top.
    for (int i = 0; i < 28; i++) gui_set_paste_option(i, i != 1 && i != 2 && i != 5 && i != 6);
    refill(*p);
  });
}

// ---- help topics ----------------------------------------------------

struct Help {
  // The tables end at a row with a null control. Topics are handed to the toolkit as pointers, so
  // they must be strings that live as long as the program, such as literals.
  const char *control, *topic;
};

const Help kLayoutHelp[] = {
    {"widget", "Setting Attributes/layout panel"}, {"label", "Setting Attributes/label"},
    {"label_color", "Setting Attributes/label color"}, {"fontstyle", "Setting Attributes/font style"},
    {"fontsize", "Setting Attributes/maximum size"}, {"fontsize_caption", "Setting Attributes/font size"},
    {"align", "Setting Attributes/align"}, {"boxtype", "Setting Attributes/boxtype"},
    {"color1", "Setting Attributes/foreground color"}, {"texture", "Setting Attributes/texture"},
    {"color2", "Setting Attributes/bgc"}, {"header", "Setting Attributes/header color"},
    {"header_color", "Setting Attributes/header color"},
    {"header_texture", "Setting Attributes/header texture"},
    {"picture", "Setting Attributes/picture"}, {"overlay", "Setting Attributes/vector overlay"},
    {"helptext", "Setting Attributes/help text"}, {"macro", "Setting Attributes/macro"},
    {"risk", "Setting Attributes/risk area"}, {"risk_x", "Setting Attributes/risk area"},
    {"risk_y", "Setting Attributes/risk area"}, {"grid", "Setting Attributes/grid"},
    {"input", "Setting Attributes/input settings"}, {"toggles_caption", "Setting Attributes/settings"},
    {"axis_color", "Setting Attributes/axis color"}, {"line_color", "Setting Attributes/line color"},
    {nullptr, nullptr}};
const Help kWidgetHelp[] = {{"widget", "Editing Widgets/widget"}, {"class", "Editing Widgets/class"},
                            {"type", "Editing Widgets/type"}, {"subtype", "Editing Widgets/subtype"},
                            {"dims", "Editing Widgets/widget"}, {nullptr, nullptr}};
const Help kDomainHelp[] = {
    {"widget", "domain/domain"}, {"widget_caption", "domain/label"}, {"min", "domain/min"},
    {"max", "domain/min"}, {"auto", "domain/reset"}, {"ndec", "domain/ndec"},
    {"nticks", "domain/nticks"}, {"format", "domain/format"}, {"unit", "domain/unit"},
    {"historical", "domain/historical"}, {nullptr, nullptr}};
const Help kDimHelp[] = {
    {"widget", "dimension/name"}, {"classes_caption", "seldim/seldim"}, {"classes", "seldim/browser"},
    {"one", "seldim/one"}, {"clear", "seldim/none"}, {"all", "seldim/all"},
    {"template", "editdim/editdim"}, {"label", "editdim/label"}, {"mapfile", "editdim/filename"},
    {"type", "editdim/type"}, {"no", "editdim/no"}, {"class", "editdim/class"},
    {"prev", "editdim/prev"}, {"next", "editdim/next"}, {"color", "editdim/lcol"},
    {nullptr, nullptr}};
const Help kRangeHelp[] = {
    {"widget", "Range Template/"}, {"unit", "Range Template/unit"}, {"min", "Range Template/min"},
    {"max", "Range Template/"}, {"auto", "Range Template/auto"}, {"ndec", "Range Template/decimals"},
    {"nticks", "Range Template/ticks"}, {"format", "Range Template/format"},
    {"qualifiers", "Range Template/qualifiers"}, {"qdelete", "Range Template/delete"},
    {"qadd", "Range Template/add"}, {"qedit", "Range Template/edit"},
    {"qlabel", "Range Template/label"}, {"qcolor", "Range Template/color"},
    {"qcancel", "Range Template/cancel"}, {"qok", "Range Template/confirm"}, {nullptr, nullptr}};
const Help kVarsHelp[] = {{"filter", "Adding Widgets/pattern"}, {"list", "Adding Widgets/selector"},
                          {"object", "Adding Widgets/object"}, {nullptr, nullptr}};

// Gives every control the general topic first and then overrides those the table names, so the
// order of the two loops matters. Names the gizmo does not have are skipped. The controls must
// already be built.
void attach_help(Gizmo &g, const Help *table, const char *topic)
{
  for (auto &c : g.controls) G_UI_set_helpproc(c.second, gui_shell_dialog_help, (void *)topic);
  for (const Help *h = table; h && h->control; h++)
    if (G_UI_object o = g[h->control]) G_UI_set_helpproc(o, gui_shell_dialog_help, (void *)h->topic);
}

// ---- the table of gizmos ------------------------------------------------------

Gizmo g_layout{"TESK: Layout Gizmo", 250, 285, build_layout, fill_layout};
Gizmo g_domain{"TESK: Domain Gizmo", 250, 155, build_domain, fill_domain};
Gizmo g_range{"TESK: Range Gizmo", 250, 230, build_range, fill_range};
Gizmo g_vars_gizmo{"TESK: Variable Gizmo", 250, 290, build_vars, fill_vars};
Gizmo g_copy{"TESK: Copy Gizmo", 400, 400, build_copy, fill_copy};
Gizmo g_widget{"TESK: Widget Gizmo", 250, 190, build_widget, fill_widget};
Gizmo g_dim_gizmo{"TESK: Dimension Gizmo", 250, 235, build_dim, fill_dim};

// Closing the variable list ends adding variable widgets.
void vars_closed(Gizmo &)
{
  // Checked because the list can be closed while another tool or submode is active, which must
  // then stay as it is.
  if (submode() == TESK_SUB_ADDING && tool() == TESK_TOOL_VARIABLE) set_submode(TESK_SUB_EDITING);
}

// Unknown numbers give null, and the public functions below treat that as a gizmo that does not
// exist.
Gizmo *gizmo(int which)
{
  switch (which) {
  case TESK_GIZMO_DOMAIN: return &g_domain;
  case TESK_GIZMO_LAYOUT: return &g_layout;
  case TESK_GIZMO_RANGE: return &g_range;
  case TESK_GIZMO_VARIABLE: return &g_vars_gizmo;
  case TESK_GIZMO_COPY: return &g_copy;
  case TESK_GIZMO_WIDGET: return &g_widget;
  case TESK_GIZMO_DIMENSION: return &g_dim_gizmo;
  default: return nullptr;
  }
}

// After a model load every domain template of a model domain shows no more
// than the model's domain. A window left wholly outside it (and so shrunk
// to a point) shows the whole domain.
void limit_domain_templates()
{
  // Example with a model domain of 0 to 10: a window of 2 to 20 becomes 2 to 10, while 20 to 30 is
  // clamped to 10 to 10, a point, and so becomes 0 to 10.
  if (!gui_model_loaded()) return;
  for (TESK_DOMAIN_TEMPL *t = *gui_domain_list(); t; t = t->next) {
    if (t->model_domain < 0 || t->model_domain >= gui_model_slots()->MS_get_ndomain()) continue;
    const double lo = gui_domain_model_min(t), hi = gui_domain_model_max(t);
    // Written as a negation so that limits that are not numbers are skipped along with inverted
    // ones.
    if (!(lo <= hi)) continue;
    const double min = t->min < lo ? lo : (t->min > hi ? hi : t->min);
    const double max = t->max > hi ? hi : (t->max < lo ? lo : t->max);
    // Templates already within the model's domain are not touched.
    if (min == t->min && max == t->max) continue;
    const bool point = !(max > min) && hi > lo;
    gui_set_domain_min(t, (float)(point ? lo : min));
    gui_set_domain_max(t, (float)(point ? hi : max));
  }
}

void after_model_load()
{
  // The limits come first, so the open gizmos show the corrected values.
  limit_domain_templates();
  gui_refresh_gizmos();
}

}  // namespace

// Only connects the hooks. A dialog is built when its gizmo is first opened, so this must run
// before a model load or a close of the variable list is to have its effect.
void gui_create_gizmos(void)
{
  g_vars_gizmo.closed = vars_closed;
  gui_viewer_hooks()->reset_attribute_dialogs = after_model_load;
  gui_viewmodel_hooks()->draw_marks = draw_marks;
}

void gui_refresh_gizmos(void)
{
  // Leaving design mode closes the Layout gizmo and the variable list.
  if (!design_mode()) {
    set_submode(TESK_SUB_EDITING);  // use mode ends adding
    close_gizmo(g_layout);
    // close_gizmo clears the open flag first, so vars_closed does not run here; the submode has
    // already been reset above.
    close_gizmo(g_vars_gizmo);
  }
  // Closed gizmos are skipped, as open_gizmo fills them when they are shown again.
  for (int i = 1; i <= TESK_GIZMO_COPY; i++)
    if (Gizmo *g = gizmo(i))
      if (g->open) refill(*g);
}

void gui_release_gizmo_lists(void)
{
  // Clearing alone keeps the vector's storage, so a release of that is requested too. The list
  // handler checks its row against the vector and copes with it being empty.
  g_vars.clear();
  g_vars.shrink_to_fit();
}

void gui_close_gizmo(int which)
{
  if (Gizmo *g = gizmo(which)) close_gizmo(*g);
}

// The help of each gizmo's controls: its own help topic, else the
// gizmo's topic.
static void help_of(Gizmo &g)
{
  if (&g == &g_layout) attach_help(g, kLayoutHelp, "Setting Attributes/");
  else if (&g == &g_widget) attach_help(g, kWidgetHelp, "Editing Widgets/");
  else if (&g == &g_domain) attach_help(g, kDomainHelp, "domain/");
  else if (&g == &g_dim_gizmo) attach_help(g, kDimHelp, "dimension/");
  else if (&g == &g_range) attach_help(g, kRangeHelp, "Range Template/");
  else if (&g == &g_vars_gizmo) attach_help(g, kVarsHelp, "Adding Widgets/");
  else if (&g == &g_copy) attach_help(g, nullptr, "Copying Attributes/");
}

void gui_open_gizmo(int which)
{
  Gizmo *g = gizmo(which);
  if (!g) return;
  // Noted before opening, because open_gizmo builds the dialog. Help can be attached only
  // afterwards, when the controls exist, and once is enough.
  const bool first = !g->dialog;
  open_gizmo(*g);
  if (first) help_of(*g);
}

int gui_gizmo_open(int which)
{
  Gizmo *g = gizmo(which);
  return g && g->open ? 1 : 0;
}

G_UI_object gui_gizmo_control(int which, const char *name)
{
  Gizmo *g = gizmo(which);
  // "dialog" is a reserved name for the window itself and should not be used for a control. Before
  // the first opening both the dialog and the controls are null.
  if (g && name && !strcmp(name, "dialog")) return g->dialog;
  return g && name ? (*g)[name] : nullptr;
}

int gui_gizmo_changed(G_UI_object control)
{
  // Returns 0 for a control without a handler and while its gizmo is being filled.
  return fire(control) ? 1 : 0;
}

void gui_open_widget_adder(void)
{
  if (design_mode()) gui_open_gizmo(TESK_GIZMO_VARIABLE);
}

void gui_open_copy_dialog(void)
{
  gui_open_gizmo(TESK_GIZMO_COPY);
}

void gui_default_view(TESK_SCREEN *pane)
{
  if (!gui_model_loaded()) {
    gui_error_box("The default view shows the loaded model:", "no model is loaded.", nullptr);
    return;
  }
  // The redraw happens only when the default view could be shown.
  if (gui_show_default_view(pane)) gui_shell_redraw_all();
}

void gui_set_adding_item(const char *name)
{
  // The name is copied, so the caller's string need not live on. A name too long for the buffer is
  // cut, and null or an empty name means that nothing is being added.
  snprintf(st().adding_item, sizeof st().adding_item, "%s", name ? name : "");
}

const char *gui_adding_item(void)
{
  // Points into the shared state, so the text changes with the next gui_set_adding_item.
  return st().adding_item[0] ? st().adding_item : nullptr;
}

void gui_adding_advance(void)
{
  const char *cur = gui_adding_item();
  // With fewer than two listed variables there is no other one to move to, so the choice is
  // cleared. If the list is open, the refill below then picks the first variable that is left.
  if (g_vars.size() < 2 || !cur) {
    gui_set_adding_item(nullptr);
  } else {
    size_t i = 0;
    while (i < g_vars.size() && g_vars[i] != cur) i++;
    // Takes the following entry and wraps at the end: with a, b, c, b is followed by c and c by a.
    // A current name that is not in the list leads to the first entry.
    const std::string next = g_vars[i + 1 < g_vars.size() ? i + 1 : 0];
    gui_set_adding_item(next.c_str());
  }
  // The refill comes last because it rebuilds g_vars without the variables the view now shows, and
  // the place of the current one would be lost.
  if (g_vars_gizmo.open) refill(g_vars_gizmo);
}
