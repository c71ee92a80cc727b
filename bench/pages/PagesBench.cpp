/*
 * Times drawing one target page, building a model together with encoding it, and decoding an
 * encoded model from memory. The first two run for page or model 0 and 15, passed as the benchmark
 * argument. The load case encodes model 9 once ahead of its loop, so that work stays out of its
 * figure.
 */
#include "content/pages/PageRenderer.h"
#include "engine/model/GlbFile.h"
#include "tools/models/ModelBuilder.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

namespace {

void BM_DrawTargetPage(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(bv::pages::PageRenderer::render(int(state.range(0))).data);
}
BENCHMARK(BM_DrawTargetPage)->Arg(0)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_BuildAndEncodeModel(benchmark::State& state) {
    std::vector<unsigned char> bytes;
    std::string error;
    for (auto _ : state) {
        bv::encodeGlb(bv::models::ModelBuilder::build(int(state.range(0))), bytes, error);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_BuildAndEncodeModel)->Arg(0)->Arg(15)->Unit(benchmark::kMillisecond);

void BM_LoadModel(benchmark::State& state) {
    std::vector<unsigned char> bytes;
    std::string error;
    bv::encodeGlb(bv::models::ModelBuilder::build(9), bytes, error);
    for (auto _ : state) {
        // A new model for each pass, so a load never starts from the last one's contents.
        bv::ModelData model;
        bv::loadGlbFromMemory(bytes, model, error);
        benchmark::DoNotOptimize(model.nodes.data());
    }
}
BENCHMARK(BM_LoadModel)->Unit(benchmark::kMillisecond);

} // namespace
