/*
 * Draws random coefficients, residuals, quantizers and slice types for the transform and
 * quantization kernels, and wraps the kernel calls in closures without arguments. Kernels that are
 * passed as a plain and an SSE2 function go through Form, which chooses between them when the
 * closure runs; the others, such as EncodeLumaMb, are called directly. Most buffers are drawn in
 * the capture lists, so that work is done before the first call. Output buffers come from Words
 * too and therefore start with random contents instead of zeros.
 */
#include "kernels/kernel_table.h"
#include "platform/processor.h"
#include "recon/transform/forward.h"
#include "recon/transform/inverse.h"
#include "recon/transform/inverse_kernels.h"
#include "recon/transform/quantize.h"
#include "recon/transform/residual_coding.h"

namespace jvt::test {
namespace {

// Function is deduced from both arguments, so a pair whose signatures differ does not compile.
template <typename Function>
Function Form(Function plain, Function sse2) {
  return UseSse2() ? sse2 : plain;
}

// Small values as often as large ones.
int AnyLimit(KernelTrial& trial, int bits) { return (1 << trial.Between(1, bits)) - 1; }

// The limit is 2^n - 1 with n from 1 to 15: n = 1 gives -2 to 1, and n = 15 the whole int16_t
// range, -32768 to 32767.
int16_t* Words(KernelTrial& trial, int count) {
  const int limit = AnyLimit(trial, 15);
  return trial.Buffer<int16_t>(count, -limit - 1, limit);
}

// Symmetric and at most 255 either way, the range of a difference between two 8-bit samples.
int16_t* Residual(KernelTrial& trial, int count) {
  const int limit = AnyLimit(trial, 8);
  return trial.Buffer<int16_t>(count, -limit, limit);
}

// Fills the struct as one flat run of int16_t, whatever arrays it is divided into. A member of
// another type would receive arbitrary bits.
MbCoeffLevels& Levels(KernelTrial& trial) {
  return *reinterpret_cast<MbCoeffLevels*>(Words(trial, sizeof(MbCoeffLevels) / sizeof(int16_t)));
}

PackedQp AnyQp(KernelTrial& trial) { return PackedQp(trial.Between(0, kMaxQp)); }
SliceType AnySliceType(KernelTrial& trial) { return SliceTypeOf(trial.Between(0, 2)); }

template <auto kInverse>
KernelCall InverseLuma(KernelTrial& trial) {
  // The mask is drawn apart from the levels, so a clear bit does not mean that the levels it
  // stands for are zero.
  const CodedBlockMask mask = {static_cast<uint16_t>(trial.Between(0, 0xFFFF))};
  return [mask, &levels = Levels(trial), qp = AnyQp(trial), out = Words(trial, kMbLumaSamples)] {
    kInverse(levels, mask, qp, out);
  };
}

KernelCall InverseChroma(KernelTrial& trial) {
  return [&levels = Levels(trial), pattern = trial.Between(kChromaDcOnly, kChromaDcAndAc),
          qp = AnyQp(trial), out = Words(trial, kMbChromaSamples)] {
    DequantInverseChromaMb(levels.chromaDc, levels.chromaAc, pattern, qp, out);
  };
}

KernelCall InverseBlockPair(KernelTrial& trial) {
  // The input is two blocks of 16 words, one behind the other. LevelScalesOf is called inside the
  // closure, so its lookup is part of what a timed call measures.
  return [in = Words(trial, 32), qp = AnyQp(trial), a = Words(trial, 16), b = Words(trial, 16)] {
    Form(DequantInverseBlockPair, DequantInverseBlockPairSSE2)(in, in + 16, LevelScalesOf(qp), a,
                                                               b);
  };
}

// kInputs and kOutputs count int16_t words and have to cover all that the kernel reads and writes,
// as the buffers are made no larger than that.
template <auto kPlain, auto kSse2, int kInputs, int kOutputs>
KernelCall Forward(KernelTrial& trial) {
  return
      [in = Words(trial, kInputs), out = Words(trial, kOutputs)] { Form(kPlain, kSse2)(in, out); };
}

KernelCall ForwardBlockPair(KernelTrial& trial) {
  return [a = Words(trial, 16), b = Words(trial, 16), out = Words(trial, 32)] {
    Form(ForwardTransformBlockPair, ForwardTransformBlockPairSSE2)(a, b, out);
  };
}

// The closure keeps a reference to params, not a copy, so the caller must pass an object that
// outlives the closure. Params is deduced, which lets the luma setup and the ac part of the chroma
// setup share this template.
template <auto kPlain, auto kSse2, typename Params>
KernelCall QuantizePair(KernelTrial& trial, const Params& params) {
  return
      [&params, in = Words(trial, 32), a = Words(trial, 16), b = Words(trial, 16),
       &nonzero = trial.Output<NonzeroPair>()] { nonzero = Form(kPlain, kSse2)(in, params, a, b); };
}

KernelCall QuantizeLuma(KernelTrial& trial) {
  return QuantizePair<QuantizeBlockPair, QuantizeBlockPairSSE2>(
      trial, QuantSetupLuma(AnyQp(trial), AnySliceType(trial)));
}

KernelCall QuantizeChroma(KernelTrial& trial) {
  return QuantizePair<QuantizeChromaPair, QuantizeChromaPairSSE2>(
      trial, QuantSetupChroma(AnyQp(trial), AnySliceType(trial)).ac);
}

template <auto kPlain, auto kSse2, int kCount>
KernelCall QuantizeDc(KernelTrial& trial) {
  // The dc parameters are also held by reference and have to live as long as the closure.
  return [&params = QuantSetupIntra16x16(AnyQp(trial)).dc, in = Words(trial, kCount),
          out = Words(trial, kCount)] { Form(kPlain, kSse2)(in, params, out); };
}

KernelCall CoeffCost(KernelTrial& trial) {
  int16_t* levels = trial.Buffer<int16_t>(16, 0, 0);
  // Up to eight writes of -1, 0 or 1 over a zeroed block. Positions can repeat and a write can be
  // 0, so the block is often sparser than n suggests, and sometimes empty.
  for (int n = trial.Between(0, 8); n > 0; --n) levels[trial.Between(0, 15)] = trial.Between(-1, 1);
  // A quarter of the trials also get one level from the wide range of Words, so sizes above 1
  // occur.
  if (trial.Between(0, 3) == 0) levels[trial.Between(0, 15)] = *Words(trial, 1);
  return [levels, start = trial.Between(0, 1), &cost = trial.Output<int>()] {
    cost = Form(BlockCoeffCost, BlockCoeffCostSSE2)(levels, start);
  };
}

KernelCall CodeBlockPair(KernelTrial& trial) {
  // The 64 output words are handed over as four separate blocks of 16.
  return [in = Residual(trial, 32), qp = AnyQp(trial), type = AnySliceType(trial),
          out = Words(trial, 64), &nonzero = trial.Output<NonzeroPair>()] {
    nonzero = EncodeLumaBlockPair(in, in + 16, qp, type, out, out + 16, out + 32, out + 48);
  };
}

template <bool kIntra>
KernelCall CodeLuma(KernelTrial& trial) {
  return [in = Residual(trial, kMbLumaSamples), qp = AnyQp(trial), &levels = Levels(trial),
          recon = Words(trial, kMbLumaSamples), &pattern = trial.Output<int>()] {
    pattern =
        kIntra ? EncodeIntra16x16Luma(in, qp, recon, levels) : EncodeLumaMb(in, qp, recon, levels);
  };
}

KernelCall CodeChroma(KernelTrial& trial) {
  // The record holds input and result together, so the input is written into the output object
  // itself, once, before the closure is made.
  ChromaCodingRecord& record = trial.Output<ChromaCodingRecord>();
  record.sliceType = AnySliceType(trial);
  record.qpc = AnyQp(trial);
  std::copy_n(Residual(trial, kMbChromaSamples), kMbChromaSamples, record.residual);
  return [&record] { EncodeChromaMb(record); };
}

const KernelRows kRows({
    {"DequantInverseLumaBlocks", InverseLuma<DequantInverseLumaBlocks>},
    {"DequantInverseIntra16x16Luma", InverseLuma<DequantInverseIntra16x16Luma>},
    {"DequantInverseChromaMb", InverseChroma},
    {"DequantInverseBlockPair", InverseBlockPair},
    {"ForwardTransformMbPair", Forward<ForwardTransformMbPair, ForwardTransformMbPairSSE2, 56, 32>},
    {"ForwardTransformBlockPair", ForwardBlockPair},
    {"ForwardTransformChroma", Forward<ForwardTransformChroma, ForwardTransformChromaSSE2, 56, 32>},
    {"ForwardLumaDcHadamard", Forward<ForwardLumaDcHadamard, ForwardLumaDcHadamardSSE2, 16, 16>},
    {"ForwardChromaDcHadamard",
     Forward<ForwardChromaDcHadamard, ForwardChromaDcHadamardSSE2, 8, 8>},
    {"QuantizeBlockPair", QuantizeLuma},
    {"QuantizeChromaPair", QuantizeChroma},
    {"QuantizeLumaDc", QuantizeDc<QuantizeLumaDc, QuantizeLumaDcSSE2, 16>},
    {"QuantizeChromaDc", QuantizeDc<QuantizeChromaDc, QuantizeChromaDcSSE2, 8>},
    {"BlockCoeffCost", CoeffCost},
    {"EncodeLumaBlockPair", CodeBlockPair},
    {"EncodeIntra16x16Luma", CodeLuma<true>},
    {"EncodeLumaMb", CodeLuma<false>},
    {"EncodeChromaMb", CodeChroma},
});

}  // namespace
}  // namespace jvt::test
