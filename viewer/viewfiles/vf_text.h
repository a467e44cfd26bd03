/* The text side shared by the view, interface and colormap files: a line
 * reader that counts lines and bounds what it holds, the tokens of a line,
 * number parsing, the writer's number formats and the writing of a whole
 * file through a temporary file renamed into place. Internal to viewfiles. */
#ifndef TESK_VIEWFILES_VF_TEXT_H
#define TESK_VIEWFILES_VF_TEXT_H

#include <stdio.h>

#include <string>
#include <vector>

namespace vf {

/* Longest line the readers take; a longer one refuses the file. */
constexpr size_t kMaxLine = 65536;

/* Reads a file line by line, counting lines from 1. Owns nothing but its
 * buffer; the FILE stays the caller's. */
class LineReader {
 public:
  LineReader(FILE *file, const std::string &name) : file_(file), name_(name) {}
  /* The next line without its line end ("\n", "\r\n"); false at the end of
   * the file or when the line is too long (then failed() is true and a
   * message naming the file and line has been printed). */
  bool next(std::string &line);
  /* Steps back one line: the next call of next() gives it again. */
  void unread() { again_ = true; }
  int line_no() const { return line_no_; }
  const std::string &name() const { return name_; }
  bool failed() const { return failed_; }
  /* "NAME line N", for messages. */
  std::string where() const;
  /* Prints "NAME:N: text" on standard output (text may end in "\n"). */
  void problem(const std::string &text) const;

 private:
  FILE *file_;
  std::string name_;
  std::string last_;
  int line_no_ = 0;
  bool again_ = false;
  bool failed_ = false;
};

/* The last problem printed by any reader ("file:line: text"), and a flag
 * that an error box was shown since it was last cleared. */
std::string &last_problem();
/* Prints a problem line (printf format, without its line end) on standard
 * output and keeps it as the last problem. */
void report(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
bool &box_shown();

/* Blank-separated tokens (blank, tab, newline, carriage return). */
std::vector<std::string> tokens(const std::string &line, const char *separators = " \t\n\r");

/* The key rule: the token begins with the key text. */
bool key_is(const std::string &token, const char *key);

/* The value of a key line whose value is the rest of the line: what follows
 * the first token, without the blanks in front and trailing blanks or line
 * ends behind. Empty when there is none. */
std::string rest_of_line(const std::string &line);

/* A line the readers skip: empty, or its first character below a blank. */
bool is_blank_line(const std::string &line);

/* Integer and real values of a token; false when the token holds no number
 * (or an integer out of the int range, or a real that is not finite). The
 * number may be followed by other characters, as a scanf reader allows. */
bool to_int(const std::string &token, int *out);
bool to_double(const std::string &token, double *out);

/* printf into a std::string. */
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* Appends printf output to out. */
void append(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

/* Writes text as the whole file at path through a temporary file renamed
 * into place; returns 1 on success, 0 (the old file untouched) otherwise. */
int write_whole_file(const std::string &path, const std::string &text);

/* The part of a path after its last "/", and the part up to it ("" or a
 * folder ending in "/"). */
std::string file_part(const std::string &path);
std::string folder_part(const std::string &path);

/* 1 when a file of that name exists. */
bool file_exists(const std::string &path);

}  // namespace vf

#endif
