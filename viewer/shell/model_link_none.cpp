// The shell without the model binding: nothing can be loaded.
#include <stdio.h>

#include "model_link.h"
#include "options.h"

void shell_link_model(TESK_OPTION_EFFECTS *) {}

int shell_load_startup_model(const char *path, int)
{
  // A null or empty path means start-up without a model, so it gets 0 with no message.
  if (path && *path) printf("Error: models cannot be loaded by this build: %s\n", path);
  return 0;
}

void shell_open_model(const char *path) { shell_load_startup_model(path, 0); }
int shell_model_loaded(void) { return 0; }
void shell_stop_run(void) {}
void shell_rerun_model(void) {}
void shell_unload_model(void) {}
const char *shell_model_name(void) { return ""; }

void shell_model_dir(char *buf, unsigned long size)
{
  // snprintf cuts the text to size and ends it with a null, so a size of 1 gives an empty string.
  snprintf(buf, size, ".");
}
