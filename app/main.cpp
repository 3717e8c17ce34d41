#include <string>
#include <vector>

#include "app/shell/run_main.hpp"
#include "base/panic.hpp"
#include "base/switches.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The environment is read here, once; everything below takes the record.
  const qv::Switches switches = qv::read_switches();
  int rc = 0;
  qv::run_guarded_or_exit("main", [&] { rc = qv::app::run_main(args, switches); });
  return rc;
}
