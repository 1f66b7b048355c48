// The tuning program: measures the crossover of every threshold of
// kernel/tuning for the limb width it is built for, prints it, and rewrites
// that width's tuning header (see tune.sh, which builds and runs it for both
// widths).
//
//     tune64 [--quick] [--only Name,Name...] [--write src/kernel/tuning/tuning64.hpp]
//
// Each threshold chooses between two methods: below it one, from it on the
// other. At every size of a grid the program times both on the same
// operands, the threshold set just above the size (the method below) and at
// the size (the method above, its sub-steps still below), as interleaved
// pairs of short runs, and keeps the ratio of their fastest runs, above /
// below: the machine is shared, so only runs taken side by side count, and
// the fastest is the least disturbed (see timeRatio()). The crossover is
// the grid size from which the method above pays, the one that minimises
// the summed log ratios of the sizes it hands to that method (so a noisy
// size near 1 cannot move it far); where the threshold's current value
// loses less than 1% a size against it, the current value stays (see
// losesLittle()), so that a re-run on the same machine writes the same
// header. The threshold of a recursive method is then chosen on whole
// operations as the library dispatches them (refine()). Thresholds that
// depend on others are measured after them and with their new values: the
// product's before division's and the decimal conversions'. A few
// parameters are chosen on whole operations alone (tuneOnWholeOperations()).
//
// The header is rewritten line by line: a measured threshold gets its new
// value and, on the comment line above it, the stamp of its measurement
// (date, processor, compiler); everything else, comments and thresholds the
// program does not measure, stays as it is.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/division.hpp"
#include "kernel/factorial_primes.hpp"
#include "kernel/gcd.hpp"
#include "kernel/gcd_half.hpp"
#include "kernel/multiplication.hpp"
#include "kernel/power_modulo.hpp"
#include "kernel/product_methods.hpp"
#include "kernel/reciprocal.hpp"
#include "kernel/transform_product.hpp"
#include "kernel/tuning.hpp"
#include "quillon.h"
#include "text/decimal_powers.hpp"

namespace {

using quillon::Limb;
using quillon::LimbBits;
using quillon::ProductMethods;
using quillon::Tuned;
using quillon::Word;
using LimbArray = std::vector<Limb>;

constexpr Word Never = static_cast<Word>(~static_cast<std::size_t>(0) >> 1);

// ---------------------------------------------------------------- settings

struct Settings {
    bool quick = false;
    double runSeconds = 0.001;  // one timed run of a method, at least
    int pairs = 11;             // interleaved runs of both methods per size
    double gridStep = 1.12;     // ratio of neighbouring grid sizes
    std::vector<std::string> only;
    std::string headerPath;

    bool measures(const std::string& name) const {
        return only.empty() || std::find(only.begin(), only.end(), name) != only.end();
    }
};

Settings settings;

std::vector<std::string> splitAtCommas(const std::string& list) {
    std::vector<std::string> names;
    std::stringstream stream(list);
    for (std::string name; std::getline(stream, name, ',');)
        if (!name.empty()) names.push_back(name);
    return names;
}

bool parseArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--quick") {
            settings.quick = true;
            settings.runSeconds = 0.0005;
            settings.pairs = 5;
            settings.gridStep = 1.3;
        } else if (argument == "--only" && i + 1 < argc) {
            settings.only = splitAtCommas(argv[++i]);
        } else if (argument == "--write" && i + 1 < argc) {
            settings.headerPath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: %s [--quick] [--only Name,Name...] [--write HEADER]\n", argv[0]);
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------- the stamp

std::string processorModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) != 0) continue;
        std::string model = line.substr(line.find(':') + 1);
        model.erase(0, model.find_first_not_of(" \t"));
        return model;
    }
    return "unknown processor";
}

std::string compilerName() {
#if defined(__clang__)
    return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
    return "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
           std::to_string(__GNUC_PATCHLEVEL__);
#else
    return "an unknown compiler";
#endif
}

std::string todayUtc() {
    const std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", std::gmtime(&now));
    return text;
}

std::string stamp() {
    return todayUtc() + " on " + processorModel() + ", " + compilerName() + " -m" + std::to_string(LimbBits);
}

// ---------------------------------------------------------------- operands

// Uniform limbs with the top bit set, the same for a given seed and count.
LimbArray randomLimbs(Word count, unsigned seed) {
    std::mt19937_64 engine(seed * 7919u + static_cast<unsigned>(count));
    LimbArray limbs(static_cast<std::size_t>(count));
    for (Limb& limb : limbs) limb = static_cast<Limb>(engine());
    limbs.back() |= Limb{1} << (LimbBits - 1);
    return limbs;
}

std::string randomDigits(std::size_t count, unsigned seed) {
    std::mt19937 engine(seed * 7919u + static_cast<unsigned>(count));
    std::string digits(count, '0');
    for (char& digit : digits) digit = static_cast<char>('0' + engine() % 10);
    digits[0] = static_cast<char>('1' + engine() % 9);
    return digits;
}

// A record with library storage, released at exit.
struct Record : Z {
    Record() : Z{0, 0, 1, 0, nullptr} { Z_Zero(this); }
    Record(const Record&) = delete;
    ~Record() { Z_Zero(this); }

    // The positive value of `limbs`, copied in through a record whose array
    // the program owns.
    void assign(LimbArray limbs) {
        Z source{1, ZKind_Number, 0, static_cast<intptr_t>(limbs.size()) - 1, limbs.data()};
        Z_Copy(this, &source);
        Z_Simplify(this);
    }
};

// ---------------------------------------------------------------- timing

using Method = std::function<void()>;

double secondsOf(const Method& method, long calls) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) method();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Time of `above` over time of `below`: the fastest of each method's runs,
// taken in interleaved pairs, each run as many calls as fill
// settings.runSeconds. On a shared machine a run is slowed by whatever
// else takes the processor or its caches meanwhile, never sped up, so the
// fastest run of each is the one least disturbed; short runs make an
// undisturbed one likely.
double timeRatio(const Method& below, const Method& above) {
    below();
    above();
    const double single = std::max(secondsOf(below, 1), 1e-9);
    const long calls = std::max(1L, static_cast<long>(settings.runSeconds / single));
    double fastestBelow = HUGE_VAL, fastestAbove = HUGE_VAL;
    for (int pair = 0; pair < settings.pairs; ++pair) {
        if (pair % 2 == 0) {
            fastestBelow = std::min(fastestBelow, secondsOf(below, calls));
            fastestAbove = std::min(fastestAbove, secondsOf(above, calls));
        } else {
            fastestAbove = std::min(fastestAbove, secondsOf(above, calls));
            fastestBelow = std::min(fastestBelow, secondsOf(below, calls));
        }
    }
    return fastestAbove / fastestBelow;
}

// ---------------------------------------------------------------- sweeps

// Sizes from `from` to `to`, each `step` times the one before (rounded).
std::vector<Word> geometricGrid(Word from, Word to, double step = settings.gridStep) {
    std::vector<Word> grid;
    for (double size = static_cast<double>(from); size <= static_cast<double>(to) * 1.0001; size *= step) {
        const Word rounded = static_cast<Word>(std::lround(size));
        if (grid.empty() || rounded > grid.back()) grid.push_back(rounded);
    }
    return grid;
}

// The time ratios (above / below) at one size, one per operand shape.
struct Point {
    Word size;
    std::vector<double> ratios;
};

double logRatioSum(const Point& point) {
    double sum = 0;
    for (double ratio : point.ratios) sum += std::log(ratio);
    return sum;
}

// The index of the first point handed to the method above: the one that
// minimises the sum of the log ratios from it on (points.size(): none).
std::size_t crossoverIndex(const std::vector<Point>& points) {
    std::size_t best = points.size();
    double bestSum = 0;
    double suffix = 0;
    for (std::size_t i = points.size(); i-- > 0;) {
        suffix += logRatioSum(points[i]);
        if (suffix < bestSum) {
            bestSum = suffix;
            best = i;
        }
    }
    return best;
}

void printPoint(const Point& point, const std::vector<std::string>& shapes) {
    std::printf("  %8ld", static_cast<long>(point.size));
    for (std::size_t i = 0; i < point.ratios.size(); ++i)
        std::printf("   %s %.3f", shapes[i].c_str(), point.ratios[i]);
    std::printf("\n");
    std::fflush(stdout);
}

// One measured value for the header.
struct Measured {
    std::string name;
    std::string value;
    std::string note;
};

std::vector<Measured> results;

// A threshold chosen by one sweep: from `size` on the method above.
struct Sweep {
    std::string name;
    std::string methods;              // "below -> above"
    std::string unit;                 // of the sizes
    std::vector<std::string> shapes;  // the operand shapes of each point
    std::vector<Word> grid;
    std::function<std::vector<double>(Word)> ratiosAt;
    // For a recursive method, which meets its threshold again at every
    // level: the whole operation at a size, under the threshold set to a
    // crossover size by `set` (see refine()). Empty for the others.
    std::function<void(Word)> set = {};
    std::function<Method(Word)> whole = {};
    Word shift = 0;  // the threshold for a crossover at size n is n - shift
};

std::vector<Point> measurePoints(const Sweep& sweep) {
    std::printf("\n%s (%s), time above / below per %s:\n", sweep.name.c_str(), sweep.methods.c_str(),
                sweep.unit.c_str());
    std::vector<Point> points;
    for (Word size : sweep.grid) {
        points.push_back({size, sweep.ratiosAt(size)});
        printPoint(points.back(), sweep.shapes);
    }
    return points;
}

// One operation timed whole, by the label of its row.
struct WholeOperation {
    std::string label;
    Method run;
};
using WholeOperations = std::vector<WholeOperation>;

WholeOperations wholeOperationsAt(const std::vector<Word>& sizes, const std::function<Method(Word)>& whole) {
    WholeOperations operations;
    for (Word size : sizes) operations.push_back({std::to_string(size), whole(size)});
    return operations;
}

// " (n = a, b, c)": the sizes for a note.
std::string sizesNote(const std::vector<Word>& sizes) {
    std::string note = " (n = ";
    for (std::size_t i = 0; i < sizes.size(); ++i)
        note += std::to_string(sizes[i]) + (i + 1 < sizes.size() ? ", " : ")");
    return note;
}

// The median of some values.
double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each operation with the threshold (through `set`) at each candidate,
// timed against it at `reference`; prints the table and returns the
// candidate of the smallest summed log ratio among those that gain 1% on
// the median operation and on average; else the reference (where the
// times are flat, or a few noisy operations would decide).
Word bestCandidate(Word reference, const std::vector<Word>& candidates, const WholeOperations& operations,
                   const std::function<void(Word)>& set) {
    std::printf("  whole operations, time with the threshold at each value / at %ld:\n  %8s",
                static_cast<long>(reference), "");
    for (Word candidate : candidates) std::printf(" %8ld", static_cast<long>(candidate));
    std::printf("\n");
    std::vector<std::vector<double>> logRatios(candidates.size());
    for (const WholeOperation& operation : operations) {
        const Method& run = operation.run;
        std::printf("  %8s", operation.label.c_str());
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Word candidate = candidates[i];
            const double ratio = candidate == reference
                                     ? 1.0
                                     : timeRatio([&] { set(reference), run(); }, [&] { set(candidate), run(); });
            logRatios[i].push_back(std::log(ratio));
            std::printf(" %8.3f", ratio);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    set(reference);
    Word best = reference;
    double bestMean = -0.01;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const double mean = std::accumulate(logRatios[i].begin(), logRatios[i].end(), 0.0) /
                            static_cast<double>(operations.size());
        if (medianOf(logRatios[i]) < -0.01 && mean < bestMean) {
            best = candidates[i];
            bestMean = mean;
        }
    }
    return best;
}

// The sizes of a refinement's whole operations: the powers of two and the
// sizes halfway between them (times 1.5) from half to 48 times the
// crossover (in the quick run powers of two from 1 to 16 times it), so
// that the operations meet the threshold at the sizes the levels of
// benchmarked operations hand down, and at others, and every candidate
// (from half the crossover) meets sizes at one level and at several.
std::vector<Word> refinementSizes(Word crossover) {
    const double from = crossover * (settings.quick ? 1.0 : 0.5), to = crossover * (settings.quick ? 16.0 : 48.0);
    std::vector<Word> sizes;
    for (Word power = 1; static_cast<double>(power) <= to; power *= 2)
        for (Word size : {power, power + power / 2})
            if (static_cast<double>(size) >= from && static_cast<double>(size) <= to &&
                (!settings.quick || size == power))
                sizes.push_back(size);
    return sizes;
}

// A recursive method meets its threshold again at every level, where the
// single-level sweep's view can mislead: the operands of the levels below
// the top differ (shorter, padded, differently balanced, taken by other
// methods in between), and the fixed costs of a level add up over the
// levels. So the threshold is chosen on whole operations, as the library
// dispatches them (for products: with every method the program has
// measured so far), at the refinementSizes() of the crossover: candidates
// from half to twice the crossover, and the crossover itself, against the
// threshold's current value, which a candidate replaces only when it is
// measurably faster (see bestCandidate()). Where the whole operations do
// not tell the values apart, the current one stays, so that a re-run on
// the same machine writes the same header.
Word refine(const Sweep& sweep, Word crossover, Word current) {
    std::vector<Word> candidates;
    for (double factor : {0.5, 0.6, 0.7, 0.84, 1.0, 1.19, 1.41, 1.68, 2.0}) {
        const Word candidate = std::max(sweep.grid.front(), static_cast<Word>(std::lround(crossover * factor)));
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            candidates.push_back(candidate);
    }
    if (std::find(candidates.begin(), candidates.end(), current) == candidates.end()) candidates.push_back(current);
    std::sort(candidates.begin(), candidates.end());
    return bestCandidate(current, candidates, wholeOperationsAt(refinementSizes(crossover), sweep.whole), sweep.set);
}

// The sum of the log ratios of the points from `from` on: what handing
// their sizes to the method above gains (below zero) or loses.
double suffixSum(const std::vector<Point>& points, std::size_t from) {
    double sum = 0;
    for (std::size_t i = from; i < points.size(); ++i) sum += logRatioSum(points[i]);
    return sum;
}

// The index of the first point of at least `size` (points.size(): none).
std::size_t firstPointFrom(const std::vector<Point>& points, Word size) {
    std::size_t index = 0;
    while (index < points.size() && points[index].size < size) ++index;
    return index;
}

// Whether handing the sizes from point `kept` on to the method above,
// instead of those from `best` (the crossover's), loses less than 1% a
// moved size and shape on average: on a shared machine ratios that close
// to one flip with the noise, so the threshold's current value then stays
// and a re-run writes the same header.
bool losesLittle(const std::vector<Point>& points, std::size_t kept, std::size_t best) {
    std::size_t moved = 0;
    for (std::size_t i = std::min(kept, best); i < std::max(kept, best); ++i) moved += points[i].ratios.size();
    return suffixSum(points, kept) - suffixSum(points, best) <= 0.01 * static_cast<double>(moved);
}

// The crossover of a sweep's points: the first size handed to the method
// above, or the grid's end when that method never paid (it is the
// asymptotically faster one, so the sizes past the grid go to it); the
// current value (a size, as the grid's) where it is as fast by
// losesLittle().
Word crossoverOf(const Sweep& sweep, const std::vector<Point>& points, Word current, std::string& note) {
    const std::size_t index = crossoverIndex(points);
    const std::size_t kept = firstPointFrom(points, current);
    Word crossover = index == points.size() ? sweep.grid.back() : points[index].size;
    if (index == points.size())
        std::printf("  no crossover up to %ld %s: the grid's end\n", static_cast<long>(crossover), sweep.unit.c_str());
    else
        std::printf("  crossover at %ld %s%s\n", static_cast<long>(crossover), sweep.unit.c_str(),
                    index == 0 ? " (the grid's start: it may lie lower)" : "");
    if (kept != index && losesLittle(points, kept, index)) {
        std::printf("  from %ld %s as fast within 1%% a size: kept\n", static_cast<long>(current),
                    sweep.unit.c_str());
        crossover = current;
    } else if (index == points.size()) {
        note = "no crossover up to " + std::to_string(crossover) + " " + sweep.unit;
        return crossover;
    }
    note = "crossover at " + std::to_string(crossover) + " " + sweep.unit;
    return crossover;
}

// Runs the sweep (and the refinement of a recursive method) and returns the
// threshold, recorded for the header.
Word runSweep(const Sweep& sweep, Word current) {
    const std::vector<Point> points = measurePoints(sweep);
    std::string note;
    Word size = crossoverOf(sweep, points, current + sweep.shift, note);
    if (sweep.whole) {
        const Word refined = refine(sweep, size, current + sweep.shift);
        if (refined != size) note += ", whole operations best from " + std::to_string(refined);
        size = refined;
    }
    const Word value = size - sweep.shift;
    std::printf("  %s = %ld (was %ld)\n", sweep.name.c_str(), static_cast<long>(value), static_cast<long>(current));
    results.push_back({sweep.name, std::to_string(value), note});
    return value;
}

// A parameter chosen on whole operations alone (one deep inside them, or a
// count rather than a crossover): the best of `candidates` (and the current
// value) by bestCandidate() on `operations`, left in the tuning build's
// variable and recorded for the header with `note`.
void tuneOnWholeOperations(const char* name, const char* what, Word& variable, std::vector<Word> candidates,
                           const std::function<WholeOperations()>& operations, const std::string& note) {
    if (!settings.measures(name)) return;
    std::printf("\n%s (%s):\n", name, what);
    const Word current = variable;
    if (std::find(candidates.begin(), candidates.end(), current) == candidates.end()) candidates.push_back(current);
    std::sort(candidates.begin(), candidates.end());
    variable = bestCandidate(current, candidates, operations(), [&variable](Word value) { variable = value; });
    std::printf("  %s = %ld (was %ld)\n", name, static_cast<long>(variable), static_cast<long>(current));
    results.push_back({name, std::to_string(variable), note});
}

// ---------------------------------------------------------------- sweeps of two methods

// The two methods of a sweep at one size, on the same operands.
struct MethodPair {
    Method below, above;
};
using MethodsAt = std::function<MethodPair(Word)>;

Sweep pairSweep(const char* name, const char* methods, const char* unit, const char* shape, std::vector<Word> grid,
                MethodsAt methodsAt) {
    auto ratiosAt = [methodsAt](Word size) {
        const MethodPair pair = methodsAt(size);
        return std::vector<double>{timeRatio(pair.below, pair.above)};
    };
    return {name, methods, unit, {shape}, std::move(grid), ratiosAt};
}

// A threshold of the tuning build (a variable of Tuned) that hands sizes
// from it on to the method above, swept with `operation` at each size: the
// threshold set just above the size, then at it. `shift` 1 is for a
// threshold up to which (inclusive) the method below runs. Recursive
// methods are refined on the whole operation.
Sweep variableSweep(const char* name, const char* methods, const char* unit, const char* shape,
                    std::vector<Word> grid, Word& threshold, std::function<Method(Word)> operation,
                    bool recursive, Word shift = 0) {
    auto methodsAt = [&threshold, operation, shift](Word size) {
        const Method run = operation(size);
        return MethodPair{[&threshold, run, size, shift] { threshold = size + 1 - shift, run(); },
                          [&threshold, run, size, shift] { threshold = size - shift, run(); }};
    };
    Sweep sweep = pairSweep(name, methods, unit, shape, std::move(grid), methodsAt);
    sweep.shift = shift;
    if (recursive) {
        sweep.set = [&threshold, shift](Word size) { threshold = size - shift; };
        sweep.whole = operation;
    }
    return sweep;
}

// Sweeps a threshold of the tuning build and leaves it at the crossover.
void tuneVariable(const Sweep& sweep, Word& threshold) {
    if (!settings.measures(sweep.name)) return;
    const Word current = threshold;
    threshold = runSweep(sweep, current);
}

// Sweeps a threshold that the kernel takes as a parameter (or that chooses
// between two functions the program calls itself); returns the crossover,
// or `current` when the sweep is not run.
Word tuneParameter(const Sweep& sweep, Word current) {
    if (!settings.measures(sweep.name)) return current;
    return runSweep(sweep, current);
}

// ---------------------------------------------------------------- products

// The product methods as the program has measured them so far; each sweep
// starts from them and moves one threshold.
ProductMethods measuredMethods() { return quillon::TunedMethods; }

void adoptMethods(const ProductMethods& methods) {
    quillon::TunedMethods = methods;
    Tuned::KaratsubaThreshold = methods.karatsubaThreshold;
    Tuned::KaratsubaSquareThreshold = methods.karatsubaSquareThreshold;
    Tuned::Toom3Threshold = methods.toom3Threshold;
    Tuned::Toom4Threshold = methods.toom4Threshold;
    Tuned::Toom6Threshold = methods.toom6Threshold;
    Tuned::Toom8Threshold = methods.toom8Threshold;
    Tuned::Toom62Threshold = methods.toom62Threshold;
    Tuned::TransformThreshold = methods.transformThreshold;
}

// Operands of a product shape: `longer` x `shorter` limbs, or a square.
struct ProductOperands {
    LimbArray first, second, product;
    bool square;
    ProductOperands(Word longer, Word shorter, bool isSquare)
        : first(randomLimbs(longer, 1)),
          second(randomLimbs(shorter, 2)),
          product(static_cast<std::size_t>(longer + shorter)),
          square(isSquare) {}

    void multiply(const ProductMethods& methods) {
        std::fill(product.begin(), product.end(), Limb{0});
        const Limb* other = square ? first.data() : second.data();
        const Word otherCount = square ? static_cast<Word>(first.size()) : static_cast<Word>(second.size());
        quillon::productOf(product.data(), first.data(), static_cast<Word>(first.size()), other, otherCount,
                           methods);
    }
};

double productRatio(ProductOperands& operands, const ProductMethods& below, const ProductMethods& above) {
    return timeRatio([&] { operands.multiply(below); }, [&] { operands.multiply(above); });
}

// The operand shapes a split threshold applies to.
enum class Shapes { Products, Squares, Both };

// A split threshold (a field of ProductMethods) over balanced products,
// squares or both, the methods above it switched off; refined on whole
// products (or squares) through the product's dispatch with every method
// as measured so far, the transform included, which is how the library's
// products meet the threshold.
Sweep splitSweep(const char* name, const char* methods, Word ProductMethods::*field, Word from, Word to,
                 Shapes shapes, std::vector<Word ProductMethods::*> switchedOff) {
    auto switchedOffMethods = [switchedOff] {
        ProductMethods methods = measuredMethods();
        for (auto off : switchedOff) methods.*off = Never;
        return methods;
    };
    auto ratiosAt = [field, shapes, switchedOffMethods](Word size) {
        ProductMethods below = switchedOffMethods();
        ProductMethods above = below;
        below.*field = size + 1;
        above.*field = size;
        std::vector<double> ratios;
        for (bool square : {false, true}) {
            if (shapes == (square ? Shapes::Products : Shapes::Squares)) continue;
            ProductOperands operands(size, size, square);
            ratios.push_back(productRatio(operands, below, above));
        }
        return ratios;
    };
    std::vector<std::string> names;
    if (shapes != Shapes::Squares) names.push_back("product");
    if (shapes != Shapes::Products) names.push_back("square");
    Sweep sweep{name, methods, "limbs", names, geometricGrid(from, to), ratiosAt};
    auto refined = std::make_shared<ProductMethods>(measuredMethods());
    sweep.set = [refined, field](Word size) { refined.get()->*field = size; };
    sweep.whole = [refined, shapes](Word size) -> Method {
        auto operands = std::make_shared<ProductOperands>(size, size, shapes == Shapes::Squares);
        return [operands, refined] { operands->multiply(*refined); };
    };
    return sweep;
}

void tuneSplit(const char* name, const char* methods, Word ProductMethods::*field, Word from, Word to,
               Shapes shapes, std::vector<Word ProductMethods::*> switchedOff) {
    if (!settings.measures(name)) return;
    ProductMethods tuned = measuredMethods();
    tuned.*field = runSweep(splitSweep(name, methods, field, from, to, shapes, switchedOff), tuned.*field);
    adoptMethods(tuned);
}

// Toom62Threshold: the pieces of an unbalanced product (kernel/multiplication.cpp,
// piecewiseProduct) three times the shorter operand's length, each a Toom-6/2
// product, against pieces of its length, on 6:1 products (two long pieces
// each); the pieces' own products are balanced, so the sweep has no levels
// to refine.
void tuneUnbalancedPieces() {
    if (!settings.measures("Toom62Threshold")) return;
    auto ratiosAt = [](Word size) {
        ProductMethods below = measuredMethods();
        below.toom62Threshold = size + 1;
        ProductMethods above = below;
        above.toom62Threshold = size;
        ProductOperands operands(6 * size, size, false);
        return std::vector<double>{productRatio(operands, below, above)};
    };
    Sweep sweep{"Toom62Threshold", "pieces -> Toom-6/2 pieces", "limbs of the shorter operand", {"6:1"},
                geometricGrid(16, 3000), ratiosAt};
    ProductMethods tuned = measuredMethods();
    tuned.toom62Threshold = runSweep(sweep, tuned.toom62Threshold);
    adoptMethods(tuned);
}

void tuneProducts() {
    using M = ProductMethods;
    const std::vector<Word M::*> aboveKaratsuba{&M::toom3Threshold, &M::toom4Threshold, &M::toom6Threshold,
                                                &M::toom8Threshold, &M::transformThreshold};
    tuneSplit("KaratsubaThreshold", "schoolbook -> Karatsuba", &M::karatsubaThreshold, 8, 200, Shapes::Products,
              aboveKaratsuba);
    tuneSplit("KaratsubaSquareThreshold", "schoolbook square -> Karatsuba", &M::karatsubaSquareThreshold, 8, 250,
              Shapes::Squares, aboveKaratsuba);
    tuneSplit("Toom3Threshold", "Karatsuba -> Toom-3", &M::toom3Threshold, 30, 1600, Shapes::Both,
              {&M::toom4Threshold, &M::toom6Threshold, &M::toom8Threshold, &M::transformThreshold});
    tuneSplit("Toom4Threshold", "Toom-3 -> Toom-4", &M::toom4Threshold, 100, 3000, Shapes::Both,
              {&M::toom6Threshold, &M::toom8Threshold, &M::transformThreshold});
    tuneSplit("Toom6Threshold", "Toom-4 -> Toom-6", &M::toom6Threshold, 150, 6000, Shapes::Both,
              {&M::toom8Threshold, &M::transformThreshold});
    tuneSplit("Toom8Threshold", "Toom-6 -> Toom-8", &M::toom8Threshold, 200, 12000, Shapes::Both,
              {&M::transformThreshold});
    tuneUnbalancedPieces();
}

// The transform product: TransformThreshold, the fewest limbs of the
// shorter operand from which the transform is considered, and
// TransformPointCost, with which the cost model then chooses it, are fitted
// together to the times of the shapes the product's dispatch meets:
// balanced products and squares (the splits' own products), and in the full
// run 3:1 products (the pieces of unbalanced ones) over a grid of lengths
// and 30:1 products up to UnbalancedFitLimit limbs of the shorter operand
// (long unbalanced products, which the transform multiplies in chunks, so
// that it pays from shorter operands than balanced products tell). The
// divisions through reciprocals choose their products' method by a
// threshold of their own (DivisionTransformThreshold, measured on whole
// divisions), so this fit is on products alone. At one shape the model
// takes the transform exactly when the point cost is at most
// splitProductCost / transformCost of the shape (its bound), so for each
// threshold of the grid the best point cost lies between the bounds of the
// shapes it admits; the pair chosen minimises the summed log time ratios of
// the shapes it hands to the transform.
//
// A measured shape with the split cost over the transform cost of its
// operands, computed once and kept in memory: recomputed in the sort, the
// 32-bit build's x87 registers could compare a value with a rounded copy of
// itself, which breaks the sort's ordering.
struct TransformShape {
    Word longer, shorter;
    double ratio;  // transform time / split time
    double bound;
};

TransformShape shapeOf(Word longer, Word shorter, double ratio) {
    return {longer, shorter, ratio, quillon::splitProductCost(shorter, longer) / quillon::transformCost(shorter, longer)};
}

struct TransformFit {
    Word threshold;
    double pointCost;
    double logSum;  // over the shapes handed to the transform
};

double transformRatio(Word longer, Word shorter, bool square) {
    ProductMethods below = measuredMethods();
    below.transformThreshold = Never;
    ProductMethods above = measuredMethods();
    above.transformThreshold = shorter;
    ProductOperands operands(longer, shorter, square);
    const double savedCost = Tuned::TransformPointCost;
    Tuned::TransformPointCost = 0;  // the transform wherever it takes the operands
    const double ratio = productRatio(operands, below, above);
    Tuned::TransformPointCost = savedCost;
    return ratio;
}

// The best point cost for the shapes from `threshold` limbs on: the shapes
// sorted by falling bound, the model hands over a prefix of them.
TransformFit fitFrom(Word threshold, std::vector<TransformShape> shapes) {
    shapes.erase(std::remove_if(shapes.begin(), shapes.end(),
                                [threshold](const TransformShape& shape) { return shape.shorter < threshold; }),
                 shapes.end());
    std::sort(shapes.begin(), shapes.end(),
              [](const TransformShape& a, const TransformShape& b) { return a.bound > b.bound; });
    std::size_t handed = 0;
    double best = 0, sum = 0;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        sum += std::log(shapes[i].ratio);
        if (sum < best) {
            best = sum;
            handed = i + 1;
        }
    }
    if (handed == 0) return {Never, 0, 0};
    const double cost = handed == shapes.size() ? shapes.back().bound * 0.9
                                                : std::sqrt(shapes[handed - 1].bound * shapes[handed].bound);
    return {threshold, cost, best};
}

TransformFit fitTransform(const std::vector<Word>& grid, const std::vector<TransformShape>& shapes) {
    TransformFit best{Never, Tuned::TransformPointCost, 0};
    for (Word threshold : grid) {
        const TransformFit fit = fitFrom(threshold, shapes);
        if (fit.logSum < best.logSum) best = fit;
    }
    return best;
}

// The model's choice for one shape: the transform from `threshold` limbs
// of the shorter operand where the point cost is at most the shape's bound.
bool handsToTransform(const TransformShape& shape, Word threshold, double pointCost) {
    return shape.shorter >= threshold && pointCost <= shape.bound;
}

// The current thresholds where they lose less than 1% a shape that they
// hand differently from the fit, on average (as losesLittle() for a sweep):
// then the current pair stays, so that a re-run writes the same header.
TransformFit keptOrFitted(const TransformFit& fit, const std::vector<TransformShape>& shapes) {
    const Word threshold = Tuned::TransformThreshold;
    const double pointCost = Tuned::TransformPointCost;
    double logSum = 0;
    std::size_t moved = 0;
    for (const TransformShape& shape : shapes) {
        const bool current = handsToTransform(shape, threshold, pointCost);
        if (current) logSum += std::log(shape.ratio);
        moved += current != handsToTransform(shape, fit.threshold, fit.pointCost);
    }
    if (logSum - fit.logSum > 0.01 * static_cast<double>(moved)) return fit;
    std::printf("  fitted from %ld limbs, point cost %.3f; the current pair as fast within 1%% a shape: kept\n",
                static_cast<long>(fit.threshold), fit.pointCost);
    return {threshold, pointCost, logSum};
}

constexpr Word UnbalancedFitLimit = 6000;

void tuneTransform() {
    if (!settings.measures("TransformThreshold") && !settings.measures("TransformPointCost")) return;
    std::printf("\nTransformThreshold, TransformPointCost (splits -> transform), time transform / splits"
                " per limbs of the shorter operand:\n");
    std::vector<TransformShape> shapes;
    std::vector<Word> grid;
    std::vector<std::string> names{"product", "square"};
    if (!settings.quick) names.insert(names.end(), {"3:1", "30:1"});
    for (Word size : geometricGrid(400, settings.quick ? 20000 : 50000)) {
        if (!quillon::transformTakes(size, 3 * size)) break;
        grid.push_back(size);
        Point point{size, {transformRatio(size, size, false), transformRatio(size, size, true)}};
        if (!settings.quick) point.ratios.push_back(transformRatio(3 * size, size, false));
        shapes.push_back(shapeOf(size, size, point.ratios[0]));
        shapes.push_back(shapeOf(size, size, point.ratios[1]));
        if (!settings.quick) shapes.push_back(shapeOf(3 * size, size, point.ratios[2]));
        if (!settings.quick && size <= UnbalancedFitLimit) {
            point.ratios.push_back(transformRatio(30 * size, size, false));
            shapes.push_back(shapeOf(30 * size, size, point.ratios[3]));
        }
        printPoint(point, names);
    }
    const TransformFit fitted = fitTransform(grid, shapes);
    if (fitted.threshold == Never) {
        std::printf("  the transform never paid up to %ld limbs: thresholds left as they are\n",
                    static_cast<long>(grid.back()));
        return;
    }
    const TransformFit fit = keptOrFitted(fitted, shapes);
    char cost[32];
    std::snprintf(cost, sizeof cost, "%.3f", fit.pointCost);
    std::printf("  TransformThreshold: %ld limbs (was %ld), TransformPointCost: %s (was %.3f)\n",
                static_cast<long>(fit.threshold), static_cast<long>(Tuned::TransformThreshold), cost,
                Tuned::TransformPointCost);
    const std::string note = "fitted with the point cost over " + std::to_string(grid.front()) + " to " +
                             std::to_string(grid.back()) + " limbs";
    results.push_back({"TransformThreshold", std::to_string(fit.threshold), note});
    results.push_back({"TransformPointCost", cost, "fitted from " + std::to_string(fit.threshold) + " limbs"});
    ProductMethods tuned = measuredMethods();
    tuned.transformThreshold = fit.threshold;
    adoptMethods(tuned);
    Tuned::TransformPointCost = std::atof(cost);
}

// ---------------------------------------------------------------- division

// A dividend of 2n limbs and a divisor of n, with room for the quotient and
// remainder of any of the kernel's divisions.
struct DivisionOperands {
    LimbArray dividend, divisor, quotient, remainder;
    explicit DivisionOperands(Word size)
        : dividend(randomLimbs(2 * size, 3)),
          divisor(randomLimbs(size, 4)),
          quotient(static_cast<std::size_t>(size + 4)),
          remainder(static_cast<std::size_t>(size + 4)) {}
    Word dividendCount() const { return static_cast<Word>(dividend.size()); }
    Word divisorCount() const { return static_cast<Word>(divisor.size()); }
    void clear() {
        std::fill(quotient.begin(), quotient.end(), Limb{0});
        std::fill(remainder.begin(), remainder.end(), Limb{0});
    }
};

using Division = bool (*)(Limb*, const Limb*, Word, const Limb*, Word, Limb*);

std::function<Method(Word)> divisionBy(Division divide) {
    return [divide](Word size) -> Method {
        auto operands = std::make_shared<DivisionOperands>(size);
        return [operands, divide] {
            operands->clear();
            divide(operands->quotient.data(), operands->dividend.data(), operands->dividendCount(),
                   operands->divisor.data(), operands->divisorCount(), operands->remainder.data());
        };
    };
}

Method reciprocalOf(Word size) {
    auto divisor = std::make_shared<LimbArray>(randomLimbs(size, 5));
    auto reciprocal = std::make_shared<LimbArray>(static_cast<std::size_t>(quillon::reciprocalCapacity(size)));
    return [divisor, reciprocal, size] { quillon::computeReciprocal(reciprocal->data(), divisor->data(), size); };
}

// The windows of quotient the division through Newton reciprocals takes
// (each through the reciprocal of the divisor's top limbs): not a crossover
// but a count, chosen on whole 2n/n divisions from one to five windows.
void tuneNewtonWindows() {
    const std::vector<Word> sizes = settings.quick ? std::vector<Word>{16384} : std::vector<Word>{8192, 16384, 65536};
    tuneOnWholeOperations(
        "NewtonDivisionWindows", "windows of quotient through the reciprocal of the divisor's top limbs, 2n/n",
        Tuned::NewtonDivisionWindows, {1, 2, 3, 4, 5},
        [sizes] { return wholeOperationsAt(sizes, divisionBy(quillon::divideLimbsByNewtonReciprocal)); },
        "the fastest of 1 to 5 windows" + sizesNote(sizes));
}

// A division of 2m by m limbs through the divisor's reciprocal, computed
// once beforehand, as a decimal conversion divides by a power of ten of its
// table (or a modular power by its modulus).
Method divisionByReciprocalOf(Word size) {
    auto operands = std::make_shared<DivisionOperands>(size);
    auto reciprocal = std::make_shared<LimbArray>(static_cast<std::size_t>(quillon::reciprocalCapacity(size)));
    const Word reciprocalCount = quillon::computeReciprocal(reciprocal->data(), operands->divisor.data(), size);
    return [operands, reciprocal, reciprocalCount, size] {
        operands->clear();
        quillon::divideByReciprocal(operands->quotient.data(), operands->remainder.data(),
                                    operands->dividend.data(), operands->dividendCount(), operands->divisor.data(),
                                    size, {reciprocal->data(), reciprocalCount, size});
    };
}

// DivisionTransformThreshold: where the products of the divisions through a
// reciprocal turn from Mulders' short products to whole ones (with the
// fixed operands of several windows transformed once). The products sit
// deep inside the divisions, of shapes that the windows decide, so the
// threshold is chosen on whole divisions: the Newton division of 2n by n
// limbs and divisions of 2m by m limbs by a reciprocal computed beforehand.
void tuneDivisionTransform() {
    const std::vector<Word> newtonSizes =
        settings.quick ? std::vector<Word>{16384} : std::vector<Word>{8192, 16384, 65536};
    const std::vector<Word> reciprocalSizes =
        settings.quick ? std::vector<Word>{8192} : std::vector<Word>{2048, 8192, 32768};
    auto divisions = [newtonSizes, reciprocalSizes] {
        WholeOperations operations = wholeOperationsAt(newtonSizes, divisionBy(quillon::divideLimbsByNewtonReciprocal));
        for (const WholeOperation& operation : wholeOperationsAt(reciprocalSizes, divisionByReciprocalOf))
            operations.push_back({"m " + operation.label, operation.run});
        return operations;
    };
    tuneOnWholeOperations("DivisionTransformThreshold",
                          "short products -> whole products, in divisions through a reciprocal; n, then m",
                          Tuned::DivisionTransformThreshold, geometricGrid(250, 8000, 1.41), divisions,
                          "the fastest for whole divisions through reciprocals");
}

void tuneDivision() {
    tuneVariable(variableSweep("DivisionRecursionThreshold", "long division -> recursive halving",
                               "divisor limbs", "2n/n", geometricGrid(16, 500), Tuned::DivisionRecursionThreshold,
                               divisionBy(quillon::divideLimbsRecursively), true),
                 Tuned::DivisionRecursionThreshold);
    tuneVariable(variableSweep("NewtonReciprocalThreshold", "long division -> Newton's iteration", "divisor limbs",
                               "reciprocal", geometricGrid(16, 1000), Tuned::NewtonReciprocalThreshold,
                               reciprocalOf, true),
                 Tuned::NewtonReciprocalThreshold);
    tuneDivisionTransform();
    tuneNewtonWindows();
    const std::vector<Word> longGrid =
        geometricGrid(settings.quick ? 4096 : 2048, settings.quick ? 65536 : 131072, settings.quick ? 2.0 : 1.41);
    tuneVariable(variableSweep("NewtonDivisionThreshold", "recursive halving -> Newton reciprocal",
                               "divisor and quotient limbs", "2n/n", longGrid, Tuned::NewtonDivisionThreshold,
                               divisionBy(quillon::divideLimbsBlockwise), false),
                 Tuned::NewtonDivisionThreshold);
}

// ---------------------------------------------------------------- gcd

// The half-gcd of a pair of n-limb operands, on copies, with its recursion
// from *recursionFrom limbs.
Method halfGcdOf(Word size, std::shared_ptr<const Word> recursionFrom) {
    auto operands = std::make_shared<std::pair<LimbArray, LimbArray>>(randomLimbs(size, 8), randomLimbs(size, 9));
    auto work = std::make_shared<std::pair<LimbArray, LimbArray>>(*operands);
    return [operands, work, size, recursionFrom] {
        *work = *operands;
        quillon::ReductionMatrix matrix(size - size / 2 + 1);
        quillon::halfGcd(work->first.data(), work->second.data(), size, matrix, *recursionFrom);
    };
}

// The gcd of a pair of n-limb operands with the half-gcd from *halfGcdFrom.
Method gcdOf(Word size, std::shared_ptr<const Word> halfGcdFrom, Word recursionFrom) {
    auto first = std::make_shared<LimbArray>(randomLimbs(size, 10));
    auto second = std::make_shared<LimbArray>(randomLimbs(size, 11));
    auto result = std::make_shared<LimbArray>(static_cast<std::size_t>(size));
    return [first, second, result, size, halfGcdFrom, recursionFrom] {
        quillon::halfGcdLimbs(result->data(), first->data(), size, second->data(), size, *halfGcdFrom,
                              recursionFrom);
    };
}

// A threshold that the gcd takes as a parameter, swept and refined through
// the shared value `threshold`.
Sweep gcdSweep(const char* name, const char* methods, const char* shape, std::vector<Word> grid,
               std::function<Method(Word, std::shared_ptr<const Word>)> operation) {
    auto methodsAt = [operation](Word size) {
        return MethodPair{operation(size, std::make_shared<Word>(size + 1)),
                          operation(size, std::make_shared<Word>(size))};
    };
    Sweep sweep = pairSweep(name, methods, "limbs", shape, std::move(grid), methodsAt);
    auto threshold = std::make_shared<Word>(0);
    sweep.set = [threshold](Word size) { *threshold = size; };
    sweep.whole = [operation, threshold](Word size) { return operation(size, threshold); };
    return sweep;
}

void tuneGcd() {
    const Word recursionFrom = tuneParameter(
        gcdSweep("HalfGcdRecursionThreshold", "Lehmer steps -> recursion, in the half-gcd", "half-gcd",
                 geometricGrid(8, 1000), halfGcdOf),
        Tuned::HalfGcdRecursionThreshold);
    tuneParameter(gcdSweep("HalfGcdThreshold", "Lehmer -> half-gcd", "gcd", geometricGrid(8, 3000),
                           [recursionFrom](Word size, std::shared_ptr<const Word> from) {
                               return gcdOf(size, std::move(from), recursionFrom);
                           }),
                  Tuned::HalfGcdThreshold);
}

// ---------------------------------------------------------------- factorial

// Where an odd part of a factorial goes in the program: a vector.
class OddFactorialVector : public quillon::OddFactorialDestination {
public:
    Limb* reserve(Word limbCount) override {
        limbs_.assign(static_cast<std::size_t>(limbCount), Limb{0});
        return limbs_.data();
    }

private:
    LimbArray limbs_;
};

// The product tree of `count` one-limb factors (nearly full, as the packed
// primes and runs are).
Method productTreeOf(Word count) {
    auto factors = std::make_shared<LimbArray>(randomLimbs(count, 15));
    for (Limb& factor : *factors) factor |= Limb{1} << (LimbBits - 1);
    auto product = std::make_shared<LimbArray>(static_cast<std::size_t>(count));
    return [factors, product, count] { quillon::productOfLimbs(product->data(), factors->data(), count); };
}

void tuneFactorial() {
    tuneVariable(variableSweep("FactorialLeafLimit", "one factor at a time -> two halves, in the product tree",
                               "factors", "tree", geometricGrid(4, 300), Tuned::FactorialLeafLimit,
                               productTreeOf, true, 1),
                 Tuned::FactorialLeafLimit);
    auto methodsAt = [](Word n) {
        auto destination = std::make_shared<OddFactorialVector>();
        return MethodPair{[destination, n] { quillon::oddFactorialFromOddRuns(n, *destination); },
                          [destination, n] { quillon::oddFactorialFromPrimes(n, *destination); }};
    };
    tuneParameter(pairSweep("FactorialPrimeThreshold", "runs of odd numbers -> primes", "(n of n!)", "odd part",
                            geometricGrid(30, 30000), methodsAt),
                  Tuned::FactorialPrimeThreshold);
}

// ---------------------------------------------------------------- modular powers

// base^exponent mod m by one reduction, for an n-limb modulus (odd or
// even) and base, and an exponent of 128 bits: long enough that the
// reductions dominate, short enough to sweep long moduli.
std::function<Method(Word)> powerModuloBy(quillon::PowerReduction reduction, bool odd) {
    return [reduction, odd](Word size) -> Method {
        auto modulus = std::make_shared<LimbArray>(randomLimbs(size, 12));
        if (odd) modulus->front() |= 1;
        else modulus->front() &= ~Limb{1};
        auto base = std::make_shared<LimbArray>(randomLimbs(size, 13));
        auto exponent = std::make_shared<LimbArray>(randomLimbs(128 / LimbBits, 14));
        auto result = std::make_shared<LimbArray>(static_cast<std::size_t>(size));
        return [=] {
            quillon::powerModuloLimbsBy(reduction, result->data(), base->data(), size, exponent->data(),
                                        static_cast<Word>(exponent->size()), modulus->data(), size);
        };
    };
}

void tunePowerModulo() {
    using quillon::PowerReduction;
    const std::vector<Word> grid = geometricGrid(8, settings.quick ? 1024 : 2896, settings.quick ? 2.0 : 1.41);
    const Word reciprocalFrom = tuneParameter(
        pairSweep("PowerModuloReciprocalThreshold", "long division -> reciprocal, after each product",
                  "modulus limbs", "even modulus", grid, [](Word size) {
                      return MethodPair{powerModuloBy(PowerReduction::LongDivision, false)(size),
                                        powerModuloBy(PowerReduction::Reciprocal, false)(size)};
                  }),
        Tuned::PowerModuloReciprocalThreshold);
    Sweep montgomery = pairSweep(
        "PowerModuloMontgomeryLimit", "Montgomery -> division, for odd moduli", "modulus limbs", "odd modulus", grid,
        [reciprocalFrom](Word size) {
            const PowerReduction division =
                size >= reciprocalFrom ? PowerReduction::Reciprocal : PowerReduction::LongDivision;
            return MethodPair{powerModuloBy(PowerReduction::Montgomery, true)(size),
                              powerModuloBy(division, true)(size)};
        });
    montgomery.shift = 1;  // Montgomery up to the limit inclusive
    tuneParameter(montgomery, Tuned::PowerModuloMontgomeryLimit);
}

// The step by the bits of the exponents in the factorial's prime powers
// squares, then multiplies, below FactorialSquareThreshold limbs of the
// power, and multiplies twice from there. The steps sit deep inside
// oddFactorialFromPrimes, so the threshold is chosen on whole odd parts of
// long factorials, from a range of values.
void tuneFactorialSquares() {
    const std::vector<Word> sizes = settings.quick ? std::vector<Word>{100000} : std::vector<Word>{100000, 400000};
    auto oddPartOf = [](Word n) -> Method {
        auto destination = std::make_shared<OddFactorialVector>();
        return [destination, n] { quillon::oddFactorialFromPrimes(n, *destination); };
    };
    tuneOnWholeOperations("FactorialSquareThreshold", "square and multiply -> two products, by limbs of the power",
                          Tuned::FactorialSquareThreshold, geometricGrid(250, 32000, 2.0),
                          [sizes, oddPartOf] { return wholeOperationsAt(sizes, oddPartOf); },
                          "the fastest for whole odd parts of n!" + sizesNote(sizes));
}

// ---------------------------------------------------------------- decimal conversion

// Dividing 2m limbs by a power of ten of m limbs, as the formatting does at
// every level of its power table: by long division, or through the power's
// reciprocal, which the table computes once and keeps across calls (so
// its cost is not counted).
MethodPair powerDivisions(Word size) {
    auto operands = std::make_shared<DivisionOperands>(size);
    auto longDivision = [operands, size] {
        operands->clear();
        quillon::divideLimbs(operands->quotient.data(), operands->dividend.data(), operands->dividendCount(),
                             operands->divisor.data(), size, operands->remainder.data(), 0);
    };
    return {longDivision, divisionByReciprocalOf(size)};
}

Method formattingOf(Word size) {
    auto number = std::make_shared<Record>();
    number->assign(randomLimbs(size, 6));
    return [number] { Z_String_DLL(number.get()); };
}

Method parsingOf(Word digits) {
    auto text = std::make_shared<std::string>(randomDigits(static_cast<std::size_t>(digits), 7));
    auto number = std::make_shared<Record>();
    return [text, number] { Z_Number(number.get(), reinterpret_cast<const QuillonText*>(text->c_str())); };
}

// A parse's product by the odd part of a power of ten of `size` limbs: the
// scaled value is about 1.43 times as long (10^d against 5^d), by the tuned
// product, then by the odd part kept transformed as a cached table keeps it.
MethodPair oddPartProducts(Word size) {
    const Word valueCount = size * 143 / 100;
    auto odd = std::make_shared<LimbArray>(randomLimbs(size, 8));
    auto value = std::make_shared<LimbArray>(randomLimbs(valueCount, 9));
    auto product = std::make_shared<LimbArray>(static_cast<std::size_t>(size + valueCount));
    auto kept = std::make_shared<quillon::TransformedOperand>(odd->data(), size, valueCount);
    auto tuned = [odd, value, product, size, valueCount] {
        quillon::multiplyLimbsTuned(product->data(), value->data(), valueCount, odd->data(), size);
    };
    auto transformed = [kept, value, product, valueCount] {
        kept->multiply(product->data(), value->data(), valueCount);
    };
    return {tuned, transformed};
}

void tuneDecimalConversion() {
    tuneParameter(pairSweep("TransformedPowerThreshold", "tuned product -> kept transform, by an odd part",
                            "odd-part limbs", "parse", geometricGrid(400, 8000), oddPartProducts),
                  Tuned::TransformedPowerThreshold);
    tuneVariable(pairSweep("ReciprocalThreshold", "long division -> reciprocal, by a power of ten", "power limbs",
                           "2m/m", geometricGrid(8, 400), powerDivisions),
                 Tuned::ReciprocalThreshold);
    quillon::releaseCachedDecimalPowers();  // the tables follow the threshold from here on
    tuneVariable(variableSweep("SplitConversionThreshold", "division by the chunk base -> split at a power of ten",
                               "limbs", "format", geometricGrid(2, 500), Tuned::SplitConversionThreshold,
                               formattingOf, true),
                 Tuned::SplitConversionThreshold);
    tuneVariable(variableSweep("SplitParseThreshold", "fold -> split at a power of ten", "digits", "parse",
                               geometricGrid(200, 40000), Tuned::SplitParseThreshold, parsingOf, true, 1),
                 Tuned::SplitParseThreshold);
}

// ---------------------------------------------------------------- the header

// Thresholds of the headers that are not crossovers of two of the library's
// methods, which the program leaves as they are: bounds chosen for memory,
// and the range of the vector copy, measured against memcpy.
const std::vector<std::string> Bounds{"DecimalPowerCacheLimbs", "VectorCopyMinimumLimbs", "VectorCopyLimitLimbs"};

bool isStampLine(const std::string& line) { return line.find_first_not_of(' ') != std::string::npos &&
                                                   line.compare(line.find_first_not_of(' '), 12, "// Measured ") == 0; }

const Measured* measuredNamed(const std::string& name) {
    for (const Measured& result : results)
        if (result.name == name) return &result;
    return nullptr;
}

std::string stampLine(const std::string& indent, const Measured& result) {
    std::string line = indent + "// Measured " + stamp() + ": " + result.note + ".";
    if (line.size() > 120) line = indent + "// Measured " + stamp() + ".";
    return line;
}

// Rewrites the header; reports the thresholds it holds that no sweep measured.
bool rewriteHeader(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    static const std::regex threshold(R"(^(\s*)static constexpr (\w+) (\w+) = ([^;]+);(.*)$)");
    std::vector<std::string> lines;
    std::vector<std::string> unmeasured;
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (!std::regex_match(line, match, threshold)) {
            lines.push_back(line);
            continue;
        }
        const std::string name = match[3];
        const Measured* result = measuredNamed(name);
        if (result == nullptr) {
            const bool bound = std::find(Bounds.begin(), Bounds.end(), name) != Bounds.end();
            if (!bound && settings.only.empty()) unmeasured.push_back(name);
            lines.push_back(line);
            continue;
        }
        if (!lines.empty() && isStampLine(lines.back())) lines.pop_back();
        lines.push_back(stampLine(match[1], *result));
        std::string trailing = match[5];
        if (!trailing.empty()) trailing = "  " + trailing.substr(trailing.find_first_not_of(' '));
        lines.push_back(std::string(match[1]) + "static constexpr " + std::string(match[2]) + " " + name + " = " +
                        result->value + ";" + trailing);
    }
    in.close();
    std::ofstream out(path);
    for (const std::string& line : lines) out << line << '\n';
    std::printf("\nwrote %s\n", path.c_str());
    for (const std::string& name : unmeasured)
        std::printf("NOTE: %s has no sweep in the tuning program; left as it is\n", name.c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (!parseArguments(argc, argv)) return 2;
    std::printf("Tuning the %d-bit thresholds: %s%s\n", LimbBits, stamp().c_str(), settings.quick ? " (quick)" : "");
    tuneProducts();
    tuneTransform();
    tuneDivision();
    tuneGcd();
    tuneFactorial();
    tuneFactorialSquares();
    tunePowerModulo();
    tuneDecimalConversion();
    for (const std::string& name : settings.only)
        if (measuredNamed(name) == nullptr) {
            std::fprintf(stderr, "%s: no such threshold, or no crossover measured\n", name.c_str());
            return 2;
        }
    std::printf("\nthresholds:\n");
    for (const Measured& result : results)
        std::printf("  %-28s %s\n", result.name.c_str(), result.value.c_str());
    if (!settings.headerPath.empty() && !rewriteHeader(settings.headerPath)) return 1;
    return 0;
}
