#include "base/log.hpp"
#include "base/panic.hpp"

#include <cstdio>

int main(int argc, char** argv) {
  qv::log::init_from_env();
  int rc = 0;
  qv::run_guarded_or_exit("main", [&] {
    std::puts("Quorvane");
  });
  return rc;
}
