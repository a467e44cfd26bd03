// Vector map files: any bytes are read record by record without a crash;
// every record is a skipped line, the end of the data or a code, and a
// code that takes numbers has them all, finite, or is marked missing.
#include <cmath>
#include <cstdio>

#include "fuzz_support.h"
#include "map_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *in = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (!in) return 0;
  char line[1024];
  int lines = 0;
  while (tesk_read_map_line(in, line)) {
    fuzz::check(++lines <= static_cast<int>(size) + 1, "every read takes bytes of the file");
    TESK_VECTOR_RECORD r;
    tesk_parse_vector_line(line, &r);
    const unsigned char first = static_cast<unsigned char>(line[0]);
    if (first < ' ' || first == '#') fuzz::check(r.code == 0, "a skipped line gives 0");
    if (line[0] == 'E' && line[1] == 'O') fuzz::check(r.code == -1, "EO ends the data");
    const int need = r.code == 7 ? 1 : (r.code == 8 || r.code == 9 || r.code == 11 || r.code == 15) ? 2 : 0;
    if (!r.missing)
      for (int i = 0; i < need; i++) fuzz::check(std::isfinite(r.v[i]), "finite numbers");
    fuzz::check(!r.missing || need > 0, "only records with numbers miss them");
  }
  fclose(in);
  return 0;
}
