/*
 * Runs each kernel of the table in its plain and its SSE2 form on trials of the same seed and
 * requires every watched buffer, inputs included, to match byte for byte.
 */
#include <gtest/gtest.h>

#include "kernels/kernel_table.h"
#include "platform/processor.h"

namespace jvt::test {
namespace {

KernelTrial RunTrial(const Kernel& kernel, uint32_t seed, KernelForm form) {
  KernelTrial trial(seed);
  const KernelCall call = kernel.prepare(trial);
  // Imposed after preparing, so only the call itself runs in the given form.
  const ScopedKernelForm imposed(form);
  call();
  return trial;
}

using KernelCheck = testing::TestWithParam<Kernel>;
// A table without rows would otherwise count as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KernelCheck);

TEST_P(KernelCheck, Sse2FormMatchesPlainForm) {
  for (int seed = 0; seed < GetParam().trials; ++seed) {
    const KernelTrial plain = RunTrial(GetParam(), seed, KernelForm::kPlain);
    const KernelTrial sse2 = RunTrial(GetParam(), seed, KernelForm::kSse2);
    ASSERT_TRUE(plain.GuardsIntact() && sse2.GuardsIntact()) << "seed " << seed;
    // A kernel that watches nothing would pass without being compared.
    ASSERT_FALSE(plain.Outcome().empty());
    for (size_t i = 0; i < plain.Outcome().size(); ++i) {
      const auto expected = plain.Outcome()[i], actual = sse2.Outcome()[i];
      const auto differs = std::mismatch(expected.begin(), expected.end(), actual.begin()).first;
      ASSERT_TRUE(differs == expected.end())
          << "seed " << seed << ", buffer " << i << ", byte " << differs - expected.begin();
    }
  }
}

// GoogleTest reads the table when it is initialised, after the static KernelRows objects have
// filled it.
INSTANTIATE_TEST_SUITE_P(All, KernelCheck, testing::ValuesIn(KernelTable()),
                         [](const auto& row) { return row.param.name; });

}  // namespace

void PrintTo(const Kernel& kernel, std::ostream* out) { *out << kernel.name; }

}  // namespace jvt::test
