#include "options.h"

#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "binding_internal.h"
#include "model_items.h"
#include "model_loader.h"
#include "osport.h"

namespace {

TESK_OPTIONS g_options = {0, 2, 1, 5, 5, 0, 1};
TESK_OPTION_EFFECTS g_effects = {};

const char *const kTimeKeys[TESK_TIME_COUNT] = {"t.min", "t.max", "t.sample",
                                                "t.step", "t.error"};

const int kLastMethod = MS_METHOD_VARIABLE;  // methods are 0 ... this

// While a file is read, its start and end wait here and are applied
// together at its end: a file that moves the whole range (a start beyond
// the old end) reads back whatever order its lines are in.
struct PendingRange {
  bool has_min = false, has_max = false;
  double min = 0, max = 0;
};
PendingRange *g_pending = nullptr;

// The file being read and its line, which every message of the reader
// names, and the count of the lines it refused.
const char *g_reading = nullptr;
int g_line = 0;
int g_faults = 0;

bool starts_with(const char *text, const char *prefix)
{
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The value's leading integer, as the options files have always been read
// ("12abc" is 12, "abc" is 0), kept within the range of an int.
int leading_int(const char *value)
{
  errno = 0;
  long v = strtol(value, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

// Without an effect of their own, the model entries act on the loaded
// model's time domain 0 through the model slots.
bool model_loaded()
{
  return g_effects.model_loaded ? g_effects.model_loaded() != 0 : gui_model_loaded() != 0;
}

// A refused line of the reader, told with the file and line while a file
// is read: standard output, unless the program takes it.
void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void say(const char *fmt, ...)
{
  char text[1200], line[5400];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  if (g_reading) {
    snprintf(line, sizeof line, "%s:%d: %s", g_reading, g_line, text);
    g_faults++;
  } else {
    snprintf(line, sizeof line, "%s", text);
  }
  if (g_effects.print_line) g_effects.print_line(line);
  else binding::print("%s\n", line);
}

// A value that holds no number at all ("abc") is refused; an integer
// setting takes the leading number of the rest, as the files always did.
bool has_leading_number(const char *value)
{
  char *end = nullptr;
  strtod(value, &end);
  return end != value;
}

// A time is the whole value (blanks around it aside): "5O" is no 50.
bool whole_number(const char *value, double *out)
{
  char *end = nullptr;
  double v = strtod(value, &end);
  if (end == value) return false;
  while (*end == ' ' || *end == '\t') end++;
  if (*end) return false;
  *out = v;
  return true;
}

void show_error(const char *l1, const char *l2)
{
  if (g_reading) g_faults++;
  if (g_effects.show_error) g_effects.show_error(l1, l2, nullptr);
  else binding::print("%s %s\n", l1, l2 ? l2 : "");
}

void time_changed()
{
  if (g_effects.time_changed) g_effects.time_changed();
}

double get_time(int which)
{
  if (g_effects.get_time) return g_effects.get_time(which);
  const TESK_MODEL_SLOTS *s = gui_model_slots();
  switch (which) {
  case TESK_TIME_MIN: return s->MS_get_domain_min(0);
  case TESK_TIME_MAX: return s->MS_get_domain_max(0);
  case TESK_TIME_SAMPLE: return s->MS_get_domain_sample(0);
  case TESK_TIME_STEP: return s->MS_get_domain_step(0);
  case TESK_TIME_ERROR: return s->MS_get_domain_relerror(0);
  default: return 0;
  }
}

void set_time(int which, double v)
{
  if (g_effects.set_time) {
    g_effects.set_time(which, v);
    return;
  }
  const TESK_MODEL_SLOTS *s = gui_model_slots();
  switch (which) {
  case TESK_TIME_MIN: s->MS_set_domain_min(0, v); break;
  case TESK_TIME_MAX: s->MS_set_domain_max(0, v); break;
  case TESK_TIME_SAMPLE: s->MS_set_domain_sample(0, v); break;
  case TESK_TIME_STEP: s->MS_set_domain_step(0, v); break;
  case TESK_TIME_ERROR: s->MS_set_domain_relerror(0, v); break;
  default: break;
  }
}

int get_method()
{
  return g_effects.get_method ? g_effects.get_method() : gui_model_slots()->MS_get_method();
}

void set_method(int method)
{
  if (g_effects.set_method) g_effects.set_method(method);
  else gui_model_slots()->MS_set_method(method);
}

void apply_int_setting(int *field, const char *key, const char *value)
{
  if (!has_leading_number(value)) {
    say("Error: %s: not a number: %s", key, value);
    return;
  }
  *field = leading_int(value);
  if (g_effects.setting_changed) g_effects.setting_changed(key, *field);
}

int apply_time_key(const char *key, const char *value)
{
  int which = -1;
  for (int i = 0; i < TESK_TIME_COUNT; i++)
    if (starts_with(key, kTimeKeys[i])) {
      which = i;
      break;
    }
  if (which < 0) {
    if (!starts_with(key, "t.method")) return 0;
    // The number's integer part; a number no int holds names no method.
    double m = 0;
    if (!whole_number(value, &m) || !(m > -1.0 && m < kLastMethod + 1.0)) {
      say("Error: t.method: not a method number: %s", value);
      return 1;
    }
    set_method((int)m);
    time_changed();
    return 1;
  }
  double v = 0;
  if (!whole_number(value, &v)) {
    say("Error: %s: not a number: %s", kTimeKeys[which], value);
    return 1;
  }
  // "nan" and "inf" read as numbers, but no time setting can take them.
  if (!isfinite(v)) {
    say("Error: %s: not a finite number: %s", kTimeKeys[which], value);
    return 1;
  }
  // A step or sample interval of 0 or below would make no run at all.
  if ((which == TESK_TIME_STEP || which == TESK_TIME_SAMPLE) && !(v > 0)) {
    say("Error: %s: must be above 0: %s", kTimeKeys[which], value);
    return 1;
  }
  if (g_pending && which == TESK_TIME_MIN) {
    g_pending->has_min = true;
    g_pending->min = v;
    return 1;
  }
  if (g_pending && which == TESK_TIME_MAX) {
    g_pending->has_max = true;
    g_pending->max = v;
    return 1;
  }
  if (which == TESK_TIME_MIN && !(v <= get_time(TESK_TIME_MAX))) {
    show_error("Error: minimum value exceeded current", "maximum value for simulated domain");
    return 1;
  }
  if (which == TESK_TIME_MAX && !(v >= get_time(TESK_TIME_MIN))) {
    show_error("Error: maximum value ", nullptr);
    return 1;
  }
  set_time(which, v);
  time_changed();
  return 1;
}

// Applies a file's start and end together: each is checked against the
// other's new value, and they are set in the order that never puts the
// start after the end.
void apply_range(const PendingRange &r)
{
  if (!r.has_min && !r.has_max) return;
  double old_min = get_time(TESK_TIME_MIN), old_max = get_time(TESK_TIME_MAX);
  bool set_min = r.has_min, set_max = r.has_max;
  if (set_min && !(r.min <= (set_max ? r.max : old_max))) {
    show_error("Error: minimum value exceeded current", "maximum value for simulated domain");
    set_min = false;
  }
  if (set_max && !(r.max >= (set_min ? r.min : old_min))) {
    show_error("Error: maximum value ", nullptr);
    set_max = false;
  }
  if (set_max && (!set_min || r.min > old_max)) {
    set_time(TESK_TIME_MAX, r.max);
    time_changed();
    set_max = false;
  }
  if (set_min) {
    set_time(TESK_TIME_MIN, r.min);
    time_changed();
  }
  if (set_max) {
    set_time(TESK_TIME_MAX, r.max);
    time_changed();
  }
}

// A number as "%g" writes it, with as many digits as it takes to read
// back exactly: "0.0001" and "12.5" stay as they were, 1234567 is no
// longer cut to 1.23457e+06.
void write_number(FILE *fp, double v)
{
  char buf[40];
  for (int digits = 6; digits <= 17; digits++) {
    snprintf(buf, sizeof buf, "%.*g", digits, v);
    if (strtod(buf, nullptr) == v) break;
  }
  fputs(buf, fp);
}

// Splits one line (newline already removed) into key and value. Returns 0
// with the message printed when the line has no key or no value.
int split_line(char *line, char **key, char **value)
{
  char *p = line;
  while (*p == '=') p++;
  if (!*p) {
    say("syntax error:invalid line.");
    return 0;
  }
  char *eq = strchr(p, '=');
  if (!eq || !eq[1]) {
    say("argument expected");
    return 0;
  }
  *eq = '\0';
  *key = p;
  *value = eq + 1;
  return 1;
}

// "teskvora.mop" for the empty name, else "<name>.mop".
bool options_path(const char *name, char *path, size_t size)
{
  if (!name) return false;
  int n = *name ? snprintf(path, size, "%s.mop", name) : snprintf(path, size, "teskvora.mop");
  return n >= 0 && (size_t)n < size;
}

// Writes the settings into the temporary file the safe writer hands out.
int write_settings(const char *temp_path, void *context)
{
  const char *name = (const char *)context;
  FILE *fp = fopen(temp_path, "w");
  if (!fp) return 0;
  fprintf(fp, "freeze=%d\n", g_options.freeze);
  fprintf(fp, "singlegizmo=%d\n", g_options.singlegizmo);
  fprintf(fp, "interpolation=%d\n", g_options.interpolation);
  fprintf(fp, "zoom=%d\n", g_options.zoom);
  fprintf(fp, "autosave=%d\n", g_options.autosave);
  fprintf(fp, "update=%d\n", g_options.update);
  // Smooth drawing is the default; only the classic look needs its line,
  // so files written before the key existed read the same.
  if (!g_options.antialias) fprintf(fp, "antialias=0\n");
  const char *base = strrchr(name, '/');
  base = base ? base + 1 : name;
  if (model_loaded() && *name && !starts_with(base, "teskvora")) {
    for (int i = 0; i < TESK_TIME_COUNT; i++) {
      fprintf(fp, "%s=", kTimeKeys[i]);
      write_number(fp, get_time(i));
      fputc('\n', fp);
    }
    fprintf(fp, "t.method=%d\n", get_method());
  }
  int ok = !ferror(fp);
  if (fclose(fp) != 0) ok = 0;
  return ok;
}

}  // namespace

TESK_OPTIONS *gui_options(void)
{
  return &g_options;
}

void gui_reset_options(void)
{
  g_options = TESK_OPTIONS{0, 2, 1, 5, 5, 0, 1};
}

void gui_set_option_effects(const TESK_OPTION_EFFECTS *effects)
{
  g_effects = effects ? *effects : TESK_OPTION_EFFECTS{};
}

const TESK_OPTION_EFFECTS *gui_option_effects(void) { return &g_effects; }

int gui_apply_option(const char *key, const char *value)
{
  if (!key || !value) return 0;
  if (starts_with(key, "freeze")) {
    if (!has_leading_number(value)) {
      say("Error: freeze: not a number: %s", value);
      return 1;
    }
    int previous = g_options.freeze;
    g_options.freeze = leading_int(value);
    if (g_effects.freeze_changed) g_effects.freeze_changed(g_options.freeze, previous);
    return 1;
  }
  if (starts_with(key, "singlegizmo")) {
    apply_int_setting(&g_options.singlegizmo, "singlegizmo", value);
    return 1;
  }
  if (starts_with(key, "interpolation")) {
    apply_int_setting(&g_options.interpolation, "interpolation", value);
    return 1;
  }
  if (starts_with(key, "zoom")) {
    apply_int_setting(&g_options.zoom, "zoom", value);
    return 1;
  }
  if (starts_with(key, "autosave")) {
    if (!has_leading_number(value)) {
      say("Error: autosave: not a number: %s", value);
      return 1;
    }
    g_options.autosave = leading_int(value);
    if (g_effects.autosave_changed) g_effects.autosave_changed(g_options.autosave);
    return 1;
  }
  if (starts_with(key, "update")) {
    apply_int_setting(&g_options.update, "update", value);
    return 1;
  }
  if (starts_with(key, "antialias")) {
    apply_int_setting(&g_options.antialias, "antialias", value);
    return 1;
  }
  if (model_loaded()) return apply_time_key(key, value);
  return 0;
}

int gui_read_options(const char *name)
{
  g_faults = 0;
  char path[4096];
  if (!options_path(name, path, sizeof path)) return 0;
  FILE *fp = fopen(path, "r");
  if (!fp) return 0;
  // A folder opens for reading here but is no options file: it cannot be
  // opened as one, so it gives 0 like a missing file.
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || S_ISDIR(st.st_mode)) {
    fclose(fp);
    return 0;
  }

  PendingRange range;
  g_pending = &range;
  g_reading = path;
  g_line = 0;
  char line[1025];
  while (fgets(line, sizeof line, fp)) {
    g_line++;
    size_t len = strlen(line);
    if (len && line[len - 1] == '\n') {
      line[--len] = '\0';
    } else if (!feof(fp)) {
      // Longer than a line may be: keep its first 1024 characters and drop
      // the rest, rather than reading the tail as a line of its own.
      int c;
      while ((c = fgetc(fp)) != EOF && c != '\n') {
      }
    }
    if (len && line[len - 1] == '\r') line[--len] = '\0';
    unsigned char first = (unsigned char)line[0];
    if (first < 0x20 || first == 0x7f || first > 127) continue;
    // A bad line ends the reading; the settings before it stay applied.
    char *key, *value;
    if (!split_line(line, &key, &value)) break;
    gui_apply_option(key, value);
  }
  g_pending = nullptr;
  // The range is checked once the whole file is read: its messages name
  // the file without a line.
  g_line = 0;
  if (model_loaded()) apply_range(range);
  g_reading = nullptr;
  fclose(fp);
  return 1;
}

int gui_options_faults(void)
{
  return g_faults;
}

int gui_write_options(const char *name)
{
  char path[4096];
  if (!options_path(name, path, sizeof path)) return 0;

  return osport_replace_file(path, write_settings, (void *)name);
}
