#include "bench/scene/BobbingAnimation.h"
#include "ui/UserInterface.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// A window-sized tree of `count` elements: a column root of wrapping rows,
// each row a hundred fixed-size items, as a long list or a grid of tiles.
std::shared_ptr<Vorel::UserInterface> makeTree(int64_t count) {
    auto ui = std::make_shared<Vorel::UserInterface>(Point(1920, 1080));
    const int32_t root = ui->createElement();
    ui->attach(root);
    ui->findElement(root)->layout.type = Vorel::ContainerLayout::Column;
    int32_t row = -1;
    for (int64_t i = 1; i < count; ++i) {
        if (row < 0 || ui->findElement(row)->children.size() == 100) {
            row = ui->createElement();
            ui->attach(root, static_cast<uint64_t>(row));
            Vorel::UiElement& settings = *ui->findElement(row);
            settings.layout.type = Vorel::ContainerLayout::Row;
            settings.layout.wrap = true;
            settings.layout.gap = 2;
            settings.item.size = Point(0, 40);
            ++i;
        }
        const int32_t item = ui->createElement();
        ui->attach(row, static_cast<uint64_t>(item));
        Vorel::UiElement& element = *ui->findElement(item);
        element.item.size = Point(16, 16);
        element.item.margin = {1, 1, 1, 1};
        element.hitTarget = true;
    }
    ui->prepareAndComputeCombinedHash(0.0);
    return ui;
}

void BM_LayoutFull(benchmark::State& state) {
    const auto ui = makeTree(state.range(0));
    for (auto _ : state) {
        ui->layoutEverything();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The item in the middle of the tree, whose width each step flips between
// 16 and 17, as a script resizing it would.
Vorel::UiElement& middleItem(Vorel::UserInterface& ui, int64_t count) {
    return *ui.findElement(static_cast<int32_t>(count / 2));
}

void flipWidth(Vorel::UserInterface& ui, Vorel::UiElement& item) {
    item.item.size.x = item.item.size.x == 16 ? 17 : 16;
    ui.markLayoutDirty(item);
}

// One item changes size: the frame lays out and hashes again.
void BM_FrameAfterOneChange(benchmark::State& state) {
    const auto ui = makeTree(state.range(0));
    Vorel::UiElement& changed = middleItem(*ui, state.range(0));
    for (auto _ : state) {
        flipWidth(*ui, changed);
        benchmark::DoNotOptimize(ui->prepareAndComputeCombinedHash(1.0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One item changes size: the layout pass alone.
void BM_LayoutAfterOneChange(benchmark::State& state) {
    const auto ui = makeTree(state.range(0));
    Vorel::UiElement& changed = middleItem(*ui, state.range(0));
    for (auto _ : state) {
        flipWidth(*ui, changed);
        ui->performLayout();
        benchmark::ClobberMemory();
    }
}

// Nothing changed: preparation and the state hash only.
void BM_UnchangedFrame(benchmark::State& state) {
    const auto ui = makeTree(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui->prepareAndComputeCombinedHash(1.0));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Every item animates: preparation, the animation steps and the state hash
// of a frame, without drawing it.
void BM_AnimatedFrame(benchmark::State& state) {
    const auto ui = makeTree(state.range(0));
    for (const uint64_t root : ui->roots) {
        for (const uint64_t row : ui->findElement(static_cast<int32_t>(root))->children) {
            for (const uint64_t item : ui->findElement(static_cast<int32_t>(row))->children) {
                Vorel::Renderable& renderable =
                    *ui->findElement(static_cast<int32_t>(item))->renderable;
                renderable.addAnimation(bobbingAnimation());
                renderable.startAnimation(0, 0.0, false);
            }
        }
    }
    double time = 0.0;
    for (auto _ : state) {
        time += 1.0 / 60.0;
        benchmark::DoNotOptimize(ui->prepareAndComputeCombinedHash(time));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_HitTest(benchmark::State& state) {
    const auto ui = makeTree(state.range(0));
    float x = 0;
    for (auto _ : state) {
        x = x > 1900 ? 0 : x + 7;
        benchmark::DoNotOptimize(ui->findAt(Point(x, 30)));
    }
}

// One column of `count` hit targets, as a long list: a pointer sample
// looks at every child of the list.
void BM_HitTestLongList(benchmark::State& state) {
    auto ui = std::make_shared<Vorel::UserInterface>(Point(1920, 1080));
    const int32_t list = ui->createElement();
    ui->attach(list);
    ui->findElement(list)->layout.type = Vorel::ContainerLayout::Column;
    for (int64_t i = 0; i < state.range(0); ++i) {
        const int32_t item = ui->createElement();
        ui->attach(list, static_cast<uint64_t>(item));
        Vorel::UiElement& element = *ui->findElement(item);
        element.item.size = Point(200, 16);
        element.hitTarget = true;
    }
    ui->prepareAndComputeCombinedHash(0.0);
    float y = 0;
    for (auto _ : state) {
        y = y > 1000 ? 0 : y + 7;
        benchmark::DoNotOptimize(ui->findAt(Point(100, y)));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// A root with `count` children, destroyed whole; building it is not timed.
void BM_DestroyWideTree(benchmark::State& state) {
    auto ui = std::make_shared<Vorel::UserInterface>(Point(1920, 1080));
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t root = ui->createElement();
        ui->attach(root);
        for (int64_t i = 0; i < state.range(0); ++i) {
            ui->attach(root, static_cast<uint64_t>(ui->createElement()));
        }
        state.ResumeTiming();
        ui->destroyElement(root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LayoutFull)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutAfterOneChange)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameAfterOneChange)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnchangedFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimatedFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTest)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTestLongList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DestroyWideTree)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
