// A view with every widget type and template kind, built in code, for the
// round trips and the save probe.
#ifndef TESK_VIEWFILES_TEST_VIEWS_H
#define TESK_VIEWFILES_TEST_VIEWS_H

#include "viewmodel.h"

namespace vftest {

/* A view of the sample model (which must be loaded) named name, with one
 * widget of every type, a selector, and templates of every kind. */
TESK_VIEW *make_view(const char *name);

}  // namespace vftest

#endif
