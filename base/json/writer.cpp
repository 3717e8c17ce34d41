#include "base/json/writer.hpp"

namespace qv::json {

template class BasicWriter<StringSink>;
template class BasicWriter<CountSink>;

}  // namespace qv::json
