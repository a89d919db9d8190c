// Libraries loaded at first use: the real C maths library of the system, loaded at run time.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "base/shared_library.h"

namespace tarnwick::platform {
namespace {

using Cosine = double (*)(double);

constexpr const char *kMaths = "libm.so.6";

double twice(double x) { return 2 * x; }

TEST(SharedLibrary, LoadsALibraryWhoseFunctionsThenWork) {
  void *library = load_library(kMaths);
  ASSERT_NE(library, nullptr) << dlerror();
  Cosine cosine = nullptr;
  ASSERT_TRUE(find_function(library, "cos", cosine));
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

TEST(SharedLibrary, AFunctionTheLibraryLacksIsNotFoundAndLeftNull) {
  void *library = load_library(kMaths);
  ASSERT_NE(library, nullptr) << dlerror();
  Cosine missing = &twice;  // any function, to see it cleared
  EXPECT_FALSE(find_function(library, "tarnwick_no_such_function", missing));
  EXPECT_EQ(missing, nullptr);
}

TEST(SharedLibrary, ALibraryThatIsNotThereGivesNullAndItsReason) {
  EXPECT_EQ(load_library("libtarnwick-no-such-library.so.0"), nullptr);
  const char *reason = dlerror();
  ASSERT_NE(reason, nullptr);
  EXPECT_NE(std::string(reason).find("libtarnwick-no-such-library.so.0"), std::string::npos) << reason;
}

}  // namespace
}  // namespace tarnwick::platform
