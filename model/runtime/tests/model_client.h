// Binds a model library the way a client does: dlopen, the ordinal table,
// then every entry by ordinal number. Shared by the runtime tests.
#pragma once

#include "tesk_model.h"

#include <string>
#include <vector>

namespace rt_test {

// The fixture model, loaded once per test process and bound by ordinal.
class Model {
public:
  // Loads the model at `path`; aborts the test program when it cannot.
  explicit Model(const std::string &path);

  // Entry of ordinal `n`, cast to the function type F.
  template <typename F> F fn(int n) const { return reinterpret_cast<F>(table_[n]); }

  // Address of ordinal `n` itself (data entries).
  void *entry(int n) const { return table_[n]; }

  void *const *table() const { return table_; }

private:
  void *handle_ = nullptr;
  void *const *table_ = nullptr;
};

// A temporary folder, removed with everything in it at the end of scope.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  std::string file(const char *name) const { return path + "/" + name; }
};

// The values (and, when asked, the times) of the current dataset's series
// of `var` in `model`, element after element, as type T.
template <typename T> std::vector<T> series_values(const Model &model, int var, std::vector<double> *times = nullptr) {
  int n = 0;
  double *t = nullptr;
  void *v = nullptr;
  model.fn<decltype(&MS_get_var_data)>(MDL_ORD_MS_get_var_data)(var, &n, &t, &v);
  int size = model.fn<decltype(&MS_get_var_size)>(MDL_ORD_MS_get_var_size)(var);
  if (times)
    times->assign(t, t + n);
  const T *p = static_cast<const T *>(v);
  return std::vector<T>(p, p + static_cast<size_t>(n) * size);
}

// The shared fixture model of this test program.
Model &fixture();

// Path of the fixture model under the build folder.
std::string fixture_path();

} // namespace rt_test

// Shorthand: call ordinal MDL_ORD_<NAME> with the signature of <name>.
#define RT_CALL(model, name) (model).fn<decltype(&name)>(MDL_ORD_##name)
