// Names of parameterised cases: test names hold only letters, digits and '_'.
#pragma once

#include <cctype>
#include <string>

namespace vantrel::testing {

// A case's own name with every other character made '_'.
inline std::string CaseName(std::string n) {
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
}

// The last argument of INSTANTIATE_TEST_SUITE_P for cases with a name member.
struct ParamCaseName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return CaseName(info.param.name);
  }
};

}  // namespace vantrel::testing
