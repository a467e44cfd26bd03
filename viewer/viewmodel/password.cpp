// View passwords: kept only as a salted one-way digest (Argon2id through
// libsodium); the older ten-byte form of view files is decoded once and
// replaced by its digest at once.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sodium.h>

#include "notice.h"
#include "vm_internal.h"

namespace {

bool sodium_ready()
{
  static int state = sodium_init() >= 0 ? 1 : 0;
  return state == 1;
}

// Interactive limits: checking a password takes a fraction of a second
// and some tens of megabytes, once per unlock.
const unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

int gui_is_password_digest(const char *text)
{
  return text && !strncmp(text, crypto_pwhash_STRPREFIX, strlen(crypto_pwhash_STRPREFIX)) &&
         strlen(text) < crypto_pwhash_STRBYTES;
}

int gui_set_view_password(TESK_VIEW *view, const char *password)
{
  if (!view) return 0;
  if (!password || !*password) {
    free(view->password);
    view->password = nullptr;
    return 1;
  }
  if (!sodium_ready()) return 0;
  char digest[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(digest, password, strlen(password), kOps, kMem,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    gui_report("Error: not enough memory to protect view %s\n", view->name ? view->name : "");
    return 0;
  }
  vm_set_string(&view->password, digest);
  sodium_memzero(digest, sizeof digest);
  return 1;
}

int gui_check_view_password(const TESK_VIEW *view, const char *candidate)
{
  if (!view || !view->password || !candidate || !sodium_ready()) return 0;
  return crypto_pwhash_str_verify(view->password, candidate, strlen(candidate)) == 0 ? 1 : 0;
}

int gui_view_protected(const TESK_VIEW *view)
{
  return view && view->password ? 1 : 0;
}

const char *gui_view_password_digest(const TESK_VIEW *view)
{
  return view ? view->password : nullptr;
}

int gui_set_view_password_digest(TESK_VIEW *view, const char *digest)
{
  if (!view || !gui_is_password_digest(digest)) return 0;
  vm_set_string(&view->password, digest);
  return 1;
}

void gui_decode_old_password(const unsigned char field[10], char out[11])
{
  int n = 0;
  for (int i = 0; i < 10; i++) {
    char c = (char)(field[i] ^ (unsigned char)i);
    if (c == '#') break;
    out[n++] = c;
  }
  out[n] = '\0';
}

int gui_set_view_password_old(TESK_VIEW *view, const unsigned char field[10])
{
  if (!view || !field) return 0;
  char plain[11];
  gui_decode_old_password(field, plain);
  int ok = gui_set_view_password(view, plain);
  sodium_memzero(plain, sizeof plain);
  return ok;
}
