/*
 * Reads one named input of a model from CSV text into a series: the times, and beside them the
 * values of the elements as numbers and as text. The header line settles the separator and with it
 * the decimal sign, then the whole text is split into rows. Header cells are matched to the
 * elements before a data row is read, so the reading loop can index the columns directly. A
 * failure returns false with a message in the error string, and the series may then be partly
 * filled.
 */
#include "csv_input.h"

#include "lexer.h"
#include "nearest_name.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace teskc {

namespace {

// The rows of a CSV text, each a list of cells: quoted cells keep their
// separators and line breaks, "" in them is one quote.
std::vector<std::vector<std::string>> split_rows(const std::string &text, char sep, std::vector<int> &lines) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false, any = false;
  // A quoted cell can span lines and blank lines give no row, so the line a row starts on is kept
  // apart from the row's index; messages use it.
  int line = 1, row_line = 1;
  size_t i = text.compare(0, 3, "\xef\xbb\xbf") == 0 ? 3 : 0; // a byte-order mark
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n')
          ++line;
        cell += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == sep) {
      row.push_back(cell);
      cell.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      // A CR LF pair is one line break; taken as two, it would put the line numbers out.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      // The flag tells a row of empty cells, such as a lone separator or "", from a blank line,
      // which is dropped.
      if (any || !cell.empty()) {
        row.push_back(cell);
        rows.push_back(row);
        lines.push_back(row_line);
      }
      row.clear();
      cell.clear();
      any = false;
      row_line = ++line;
    } else {
      cell += c;
    }
  }
  // The last row may end without a line break.
  if (any || !cell.empty()) {
    row.push_back(cell);
    rows.push_back(row);
    lines.push_back(row_line);
  }
  return rows;
}

std::string trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A cell as a number: the whole cell must be one, finite.
bool number(std::string cell, bool decimal_comma, double &out, std::string &text) {
  cell = trim(cell);
  // With a decimal comma "1,5" becomes 1.5, while "1.234,5" becomes "1.234.5", which strtod does
  // not read to its end, so it is refused.
  if (decimal_comma)
    for (char &c : cell)
      if (c == ',')
        c = '.';
  if (cell.empty())
    return false;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // refuse a good number.
  errno = 0;
  char *end = nullptr;
  double x = std::strtod(cell.c_str(), &end);
  if (end != cell.c_str() + cell.size() || !std::isfinite(x) || errno == ERANGE)
    return false;
  // strtod reads hexadecimal and "inf"; the data of a model is decimal.
  for (char c : cell)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return false;
  out = x;
  // The text keeps the digits as written, trimmed and with a decimal point, whatever the rounding
  // of the double.
  text = cell;
  return true;
}

// A header cell as a column name and, for an element of an array, its
// indices ("Price[2][3]", "Price[2,3]"); the instance prefix left out.
bool column_name(const std::string &cell, const std::string &instance, std::string &base, std::vector<long> &ix) {
  std::string h = trim(cell);
  if (!instance.empty() && h.compare(0, instance.size() + 1, instance + ".") == 0)
    h = h.substr(instance.size() + 1);
  ix.clear();
  size_t open = h.find('[');
  if (open == std::string::npos || h.back() != ']') {
    base = quoted_identifier(h);
    return true;
  }
  base = quoted_identifier(trim(h.substr(0, open)));
  std::string rest = h.substr(open);
  size_t i = 0;
  while (i < rest.size()) {
    char c = rest[i];
    if (c == '[' || c == ']' || c == ',' || c == ' ') {
      ++i;
      continue;
    }
    // A sign or a letter among the indices rejects the header cell, and the caller passes over
    // that column.
    if (c < '0' || c > '9')
      return false;
    long n = 0;
    // The bound on n is tested before each multiplication, so n stays below 1000000000 and fits a
    // 32-bit long.
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && n < 100000000)
      n = n * 10 + (rest[i++] - '0');
    ix.push_back(n);
  }
  return true;
}

} // namespace

bool read_csv_series(const std::string &text, const std::string &file, const std::string &column,
                     const std::string &instance, const std::vector<int> &dims, CsvSeries &out, std::string &error) {
  out = CsvSeries();
  // The separator: the commonest of ',', ';' and tab in the header line.
  size_t header_end = text.find('\n');
  std::string header = text.substr(0, header_end);
  char sep = ',';
  size_t best = 0;
  // On a tie the earlier candidate wins, and a header with none of them keeps the comma.
  for (char c : {',', ';', '\t'}) {
    size_t n = 0;
    for (char h : header)
      n += h == c ? 1 : 0;
    if (n > best) {
      best = n;
      sep = c;
    }
  }
  bool decimal_comma = sep != ',';
  std::vector<int> lines;
  std::vector<std::vector<std::string>> rows = split_rows(text, sep, lines);
  if (rows.empty() || rows[0].size() < 2) {
    error = file + " has no header row with a time column and a column of values";
    return false;
  }
  // The column of every element, row-major.
  size_t size = 1;
  // No dimensions leave the size at 1, so a scalar is handled as an array of one element.
  for (int d : dims)
    size *= static_cast<size_t>(d);
  std::vector<int> col(size, -1);
  std::string key = quoted_identifier(column);
  for (size_t c = 1; c < rows[0].size(); ++c) {
    std::string base;
    std::vector<long> ix;
    if (!column_name(rows[0][c], instance, base, ix) || base != key)
      continue;
    if (dims.empty() && ix.empty()) {
      col[0] = static_cast<int>(c);
      continue;
    }
    if (ix.size() != dims.size())
      continue;
    // For dimensions 2 and 3, [2][3] gives 0*2+1 = 1, then 1*3+2 = 5. An index out of range makes
    // the offset meaningless, so it is used only when all are inside.
    size_t offset = 0;
    bool inside = true;
    for (size_t d = 0; d < dims.size(); ++d) {
      inside = inside && ix[d] >= 1 && ix[d] <= dims[d];
      offset = offset * static_cast<size_t>(dims[d]) + static_cast<size_t>(ix[d] - 1);
    }
    if (inside)
      col[offset] = static_cast<int>(c);
  }
  for (size_t e = 0; e < size; ++e) {
    if (col[e] >= 0)
      continue;
    // A missing first element suggests a wrong name and gets the nearest header below; a later one
    // is named by its indices, found from the last dimension back: element 5 of 2 by 3 gives 5%3+1
    // = 3, then 1%2+1 = 2, so [2][3].
    if (!dims.empty() && e > 0) {
      std::string name = column + "[";
      size_t rest = e;
      std::vector<size_t> ix(dims.size());
      for (size_t d = dims.size(); d-- > 0;) {
        ix[d] = rest % static_cast<size_t>(dims[d]) + 1;
        rest /= static_cast<size_t>(dims[d]);
      }
      for (size_t d = 0; d < ix.size(); ++d)
        name += (d ? "][" : "") + std::to_string(ix[d]);
      error = file + " has no column '" + name + "]'";
      return false;
    }
    tesk_names::Nearest near(column);
    for (size_t c = 1; c < rows[0].size(); ++c)
      near.offer(trim(rows[0][c]));
    error = file + " has no column '" + column + (dims.empty() ? "" : "[1]") + "'" +
            (near.best().empty() ? "" : "; did you mean '" + near.best() + "'?");
    return false;
  }
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string> &row = rows[r];
    std::string where = file + " line " + std::to_string(lines[r]) + ": ";
    bool any = false;
    // Each entry of col is 0 or more by now, so the cast is sound; a row may still be shorter than
    // the header.
    for (size_t e = 0; e < size; ++e)
      any = any || (static_cast<size_t>(col[e]) < row.size() && !trim(row[col[e]]).empty());
    if (!any)
      continue; // no value of this input on the row
    double t;
    std::string tt;
    if (!number(row[0], decimal_comma, t, tt)) {
      error = where + "the time '" + trim(row[0]) + "' is not a number";
      return false;
    }
    // Equal times are refused too, so the times ascend strictly.
    if (!out.times.empty() && !(t > out.times.back())) {
      char buf[32];
      snprintf(buf, sizeof buf, "%g", out.times.back());
      error = where + "the times must ascend (" + tt + " comes after " + buf + ")";
      return false;
    }
    out.times.push_back(t);
    for (size_t e = 0; e < size; ++e) {
      double x;
      std::string xt;
      // A cell beyond the end of a short row counts as empty. Once one element has a value on a
      // row, all need one, which keeps the values at exactly size per time.
      std::string cell = static_cast<size_t>(col[e]) < row.size() ? row[col[e]] : std::string();
      if (!number(cell, decimal_comma, x, xt)) {
        error = where + (trim(cell).empty() ? "no value in column '" + trim(rows[0][col[e]]) + "'"
                                            : "'" + trim(cell) + "' in column '" + trim(rows[0][col[e]]) +
                                                  "' is not a number");
        return false;
      }
      out.values.push_back(x);
      out.texts.push_back(xt);
    }
  }
  if (out.times.empty()) {
    error = file + " has no values in column '" + column + "'";
    return false;
  }
  return true;
}

} // namespace teskc
