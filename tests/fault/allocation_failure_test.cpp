// Exhausted memory is survivable: for every export that takes storage, each
// storage request of a call is made to fail in turn (see fault_harness.hpp),
// with library and host storage for the records written, with the failure
// coming from the library's heaps or from host callbacks that leave Limbs
// null, once or from the failing request on.
//
// The operand sizes are chosen to reach every kind of storage request: record
// limbs and their resizes, temporaries that grow, the split product's scratch
// (both operands past the split threshold, and a long-by-short product), the
// division's work areas, the text buffers and work area of both conversions,
// and the block MemoryArithmetic_Number hands out.
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "fault/fault_harness.hpp"


using namespace qt;
using namespace qt::fault;

namespace {

using Text = std::basic_string<QuillonText>;

// Widens character by character, which is right for ASCII only.
Text textOf(const std::string& ascii) { return Text(ascii.begin(), ascii.end()); }

// A null pointer gives the same empty string as an empty text, so the scenarios below can test one
// condition for both kinds of failed conversion.
std::string asciiOf(const QuillonText* text) {
    std::string result;
    for (; text != nullptr && *text != 0; ++text) result += static_cast<char>(*text);
    return result;
}

// Owns the records and values of the scenarios of one configuration.
class ScenarioSet {
public:
    // The host callbacks are in place before the first record is made, since records are only
    // created by the calls that follow.
    explicit ScenarioSet(Storage destinations) : destinations_(destinations) { installFailingHostCallbacks(); }

    Z* destination() { return make(destinations_); }
    // Alternates between the two kinds of storage, starting with the library's, so two operands
    // made one after the other differ. Inserting a scenario that takes an odd number of operands
    // therefore swaps the storage of all later ones.
    Z* operand() { return make(operandStorage_ = operandStorage_ == Storage::Library ? Storage::Host : Storage::Library); }

    // A random value of the given limb count, fixed for the whole run.
    std::shared_ptr<Mpz> value(int limbCount, bool allowNegative = true) {
        // Shared, because the scenario's functions are copyable objects that outlive the code that
        // draws the value. Values are drawn while the scenarios are built, not while they run, so
        // repeated preparation gives the same input.
        auto v = std::make_shared<Mpz>();
        random_.number(*v, static_cast<size_t>(limbCount), allowNegative);
        return v;
    }
    std::shared_ptr<Mpz> small(long value) { return std::make_shared<Mpz>(value); }

    // A scenario for an export that writes `written` and reads `inputs`.
    void add(const std::string& name, std::vector<Z*> written,
             std::vector<std::pair<Z*, std::shared_ptr<Mpz>>> inputs, std::function<void()> call) {
        // Builds the common form of a scenario: prepare puts every input back to its value, call
        // runs the export, and observe joins the snapshots of the records written. A record that
        // is both read and written must appear in both lists.
        Scenario s;
        s.name = name;
        s.written = written;
        for (auto& input : inputs) s.operands.push_back(input.first);
        // The list is captured by value, since the parameter is gone when the scenario runs.
        // Resetting every input matters because the export overwrites at least one of them.
        s.prepare = [inputs] {
            for (auto& input : inputs) assign(input.first, *input.second);
        };
        // The result is fixed at true, so it says nothing about success.
        s.call = [call] {
            call();
            return true;
        };
        // Their failure shows in the records written, which the harness checks.
        s.reportsFailure = false;
        s.observe = [written] {
            std::string state;
            for (const Z* z : written) state += snapshot(*z);
            return state;
        };
        scenarios_.push_back(std::move(s));
    }
    void add(Scenario scenario) { scenarios_.push_back(std::move(scenario)); }

    const std::vector<Scenario>& scenarios() const { return scenarios_; }
    Storage destinations() const { return destinations_; }

private:
    // Each record is allocated on its own, so the pointers held by the scenarios stay valid when
    // the vector grows. The set owns the records and must live as long as its scenarios are used.
    Z* make(Storage storage) {
        records_.push_back(std::make_unique<Record>(storage));
        return *records_.back();
    }

    Storage destinations_;
    // The first call of operand() flips this before using it, and so starts with library storage.
    Storage operandStorage_ = Storage::Host;
    Random random_;
    // Declared before the scenarios that point into it, so it is destroyed after them.
    std::vector<std::unique_ptr<Record>> records_;
    std::vector<Scenario> scenarios_;
};

void addRecordScenarios(ScenarioSet& set) {
    {
        Z* z = set.destination();
        set.add("Z_Zero", {z}, {{z, set.value(4)}}, [z] { Z_Zero(z); });
        Z* o = set.destination();
        set.add("Z_One", {o}, {{o, set.value(3)}}, [o] { Z_One(o, -1); });
        Z* i = set.destination();
        set.add("Z_Infinity", {i}, {{i, set.value(3)}}, [i] { Z_Infinity(i, 1); });
        Z* e = set.destination();
        set.add("Z_Error", {e}, {{e, set.value(5)}}, [e] { Z_Error(e); });
        Z* s = set.destination();
        // The smallest 64-bit value has a magnitude of 2^63, which does not fit the signed type:
        // negating it there would overflow.
        set.add("Z_Set", {s}, {{s, set.value(2)}}, [s] { Z_Set(s, INT64_MIN); });
        Z* c = set.destination();
        Z* source = set.operand();
        // The destination holds two limbs and the source nine, so the copy does not fit in the
        // limbs the old value needed.
        set.add("Z_Copy", {c}, {{c, set.value(2)}, {source, set.value(9)}}, [c, source] { Z_Copy(c, source); });
    }
    {
        // A record with zero limbs on top: Z_Simplify shrinks its storage.
        Z* z = set.destination();
        // Built by hand, because add() assigns Mpz values and those have no zero limbs on top. Of
        // the five limbs here only the lower two count.
        Scenario s;
        s.name = "Z_Simplify";
        s.written = {z};
        s.prepare = [z] { assignRaw(z, -1, ZKind_Number, {5, 7, 0, 0, 0}); };
        s.call = [z] {
            Z_Simplify(z);
            return true;
        };
        s.observe = [z] { return snapshot(*z); };
        s.reportsFailure = false;
        set.add(std::move(s));
    }

    {  // Z_Add
        Z* a = set.destination();
        Z* b = set.operand();
        // Both values are non-negative, so the magnitudes are added, and the five-limb destination
        // has to take a sum of nine limbs or more.
        set.add("Z_Add carry", {a}, {{a, set.value(5, false)}, {b, set.value(9, false)}}, [a, b] { Z_Add(a, b); });
        Z* c = set.destination();
        Z* d = set.operand();
        // The signs differ, so this sum is really a difference of magnitudes, unlike the one
        // above.
        set.add("Z_Add exchange", {c}, {{c, set.value(3, false)}, {d, set.small(-7)}}, [c, d] { Z_Add(c, d); });
        Z* e = set.destination();
        // One record is destination and operand at once, so the export may not lose its input when
        // it changes the storage.
        set.add("Z_Add self", {e}, {{e, set.value(6)}}, [e] { Z_Add(e, e); });
    }
    {  // Z_Subtract
        Z* a = set.destination();
        Z* b = set.operand();
        // The subtrahend is the longer one: the result is negative and takes up to eight limbs in
        // a record that began with two.
        set.add("Z_Subtract exchange", {a}, {{a, set.value(2, false)}, {b, set.value(8, false)}},
                [a, b] { Z_Subtract(a, b); });
    }
    {  // Z_Multiply
        // Schoolbook, the three-product split, long-by-short, the five-product
        // split, the transform product.
        const std::pair<int, int> sizes[] = {{3, 2}, {60, 55}, {140, 120}, {300, 57}, {8, 400}, {220, 190}, {1700, 1600}};
        // The destination is also the first factor, so the order of a pair matters: 8x400 starts
        // from eight limbs and ends with about 408, while 300x57 starts from the long factor.
        for (auto [first, second] : sizes) {
            Z* a = set.destination();
            Z* b = set.operand();
            set.add("Z_Multiply " + std::to_string(first) + "x" + std::to_string(second), {a},
                    {{a, set.value(first)}, {b, set.value(second)}}, [a, b] { Z_Multiply(a, b); });
        }
        // The same pointer is passed twice, so the factor read and the product written share one
        // record.
        Z* square = set.destination();
        set.add("Z_Multiply square 130", {square}, {{square, set.value(130)}}, [square] { Z_Multiply(square, square); });
    }
    {  // Z_Shift
        Z* left = set.destination();
        // Moves by 70 whole limbs and 5 bits, so that both the limb and the bit part of the shift
        // are used. Four limbs grow to at least 74.
        set.add("Z_Shift left", {left}, {{left, set.value(4)}}, [left] { Z_Shift(left, 70 * qt::LimbBits + 5); });
        Z* right = set.destination();
        // Drops three whole limbs and 7 bits, which leaves at most six of the nine limbs.
        set.add("Z_Shift right", {right}, {{right, set.value(9)}}, [right] { Z_Shift(right, -3 * qt::LimbBits - 7); });
    }
    {  // Z_Divide
        // One-limb divisors, schoolbook division, the recursive division.
        const std::pair<int, int> sizes[] = {{2, 1}, {9, 4}, {200, 70}, {64, 63}, {500, 180}, {700, 300}};
        // Quotient and remainder are both written and both observed. The remainder record starts
        // with an old three-limb value, so its storage has to be replaced or resized too, as with
        // 200/70, where up to 70 limbs are needed.
        for (auto [first, second] : sizes) {
            Z* a = set.destination();
            Z* b = set.operand();
            Z* r = set.destination();
            set.add("Z_Divide " + std::to_string(first) + "/" + std::to_string(second), {a, r},
                    {{a, set.value(first)}, {b, set.value(second)}, {r, set.value(3)}}, [a, b, r] { Z_Divide(a, b, r); });
        }
        // With a null remainder only the first record is written, so it alone is listed and
        // observed.
        Z* a = set.destination();
        Z* b = set.operand();
        set.add("Z_Divide without remainder", {a}, {{a, set.value(30)}, {b, set.value(11)}},
                [a, b] { Z_Divide(a, b, nullptr); });
        // The divisor's record also receives the remainder. It is therefore made as a destination
        // and listed as written, and prepare has to restore it for the next run.
        Z* c = set.destination();
        Z* d = set.destination();
        set.add("Z_Divide remainder into divisor", {c, d}, {{c, set.value(12)}, {d, set.value(5)}},
                [c, d] { Z_Divide(c, d, d); });
    }
    {  // Z_Modulo
        Z* a = set.destination();
        Z* b = set.operand();
        set.add("Z_Modulo", {a}, {{a, set.value(40)}, {b, set.small(-13)}}, [a, b] { Z_Modulo(a, b); });
    }
    {  // Z_Power
        // A three-limb base to the power 37 comes to about 111 limbs, so the record grows many
        // times over.
        Z* base = set.destination();
        Z* exponent = set.operand();
        set.add("Z_Power", {base}, {{base, set.value(3)}, {exponent, set.small(37)}},
                [base, exponent] { Z_Power(base, exponent, nullptr); });
        // With a modulus the result stays within its four limbs, however large the exponent: here
        // the storage needed is for the work in between.
        Z* mb = set.destination();
        Z* me = set.operand();
        Z* m = set.operand();
        set.add("Z_Power modulus", {mb}, {{mb, set.value(5)}, {me, set.small(1000)}, {m, set.value(4)}},
                [mb, me, m] { Z_Power(mb, me, m); });
        // Base and exponent are one record: 13^13 is 302875106592253. The exponent must still be
        // known after the result has begun to overwrite it.
        Z* self = set.destination();
        set.add("Z_Power self", {self}, {{self, set.small(13)}}, [self] { Z_Power(self, self, nullptr); });
    }
    {  // Z_PowerModulo
        Z* base = set.destination();
        Z* exponent = set.operand();
        Z* m = set.operand();
        set.add("Z_PowerModulo", {base}, {{base, set.value(6)}, {exponent, set.value(1, false)}, {m, set.value(3)}},
                [base, exponent, m] { Z_PowerModulo(base, exponent, m); });
    }
    {  // Z_Ten
        Z* z = set.destination();
        set.add("Z_Ten", {z}, {{z, set.value(2)}}, [z] { Z_Ten(z, 700); });
    }
    {  // Z_GreatestCommonDivisor
        Z* d = set.destination();
        Z* a = set.operand();
        Z* b = set.operand();
        set.add("Z_GreatestCommonDivisor", {d}, {{d, set.value(2)}, {a, set.value(30)}, {b, set.value(20)}},
                [d, a, b] { Z_GreatestCommonDivisor(d, a, b); });
        // The destination is also the first operand, so the function has to read it before or
        // while replacing it. The second operand is a separate record.
        Z* same = set.destination();
        Z* other = set.operand();
        set.add("Z_GreatestCommonDivisor into operand", {same}, {{same, set.value(12)}, {other, set.value(9)}},
                [same, other] { Z_GreatestCommonDivisor(same, same, other); });
    }
    {  // Z_LeastCommonMultiple
        Z* d = set.destination();
        Z* a = set.operand();
        Z* b = set.operand();
        set.add("Z_LeastCommonMultiple", {d}, {{d, set.value(2)}, {a, set.value(25)}, {b, set.value(18)}},
                [d, a, b] { Z_LeastCommonMultiple(d, a, b); });
    }
    {  // Z_Pochhammer
        Z* x = set.destination();
        set.add("Z_Pochhammer split", {x}, {{x, set.value(3)}}, [x] { Z_Pochhammer(x, 150); });
    }
    {  // Z_Factorial
        Z* x = set.destination();
        set.add("Z_Factorial", {x}, {{x, set.small(130)}}, [x] { Z_Factorial(x); });
    }
    {  // Z_Random
        // The value drawn differs from call to call: only its range is fixed.
        Z* d = set.destination();
        Z* bound = set.operand();
        // Kept beside the record, so that observe compares with the intended bound and not with
        // what the call left in the operand.
        auto boundValue = set.value(6, false);
        Scenario s;
        s.name = "Z_Random";
        s.written = {d};
        s.operands = {bound};
        s.prepare = [d, bound, boundValue] {
            // A fixed starting value gives each run the same contents before the draw.
            Z_Set(d, 12345);
            assign(bound, *boundValue);
        };
        s.call = [d, bound] {
            Z_Random(d, bound);
            return true;
        };
        s.observe = [d, boundValue] {
            Mpz drawn;
            toMpz(drawn, *d);
            // Zero and the bound itself both count as in range.
            const bool inRange = d->Kind >= 0 && mpz_sgn(drawn.value) >= 0 && mpz_cmp(drawn, *boundValue) <= 0;
            // Every valid draw gives the same text, so observations of different runs can be
            // compared. A draw out of range adds its snapshot, which names the wrong value.
            return std::string(inRange ? "in range" : "out of range: " + snapshot(*d));
        };
        s.reportsFailure = false;
        set.add(std::move(s));
    }
}

// Leaves the calling thread's text area small, so the next long text result
// has to grow it: a result of more than 64K units, then a short one (an area
// that large is given back when a call needs far less).
void shrinkTextArea() {
    // Made on the first call and kept, so later calls do not build it again. The long call must
    // come first: in the other order the area would stay large and the next conversion would find
    // room enough.
    static Limbs longArray(8000, 1);
    MemoryArithmetic_String(longArray.data(), static_cast<intptr_t>(longArray.size()) * qt::LimbBytes);
    MemoryArithmetic_String(longArray.data(), qt::LimbBytes);
}

void addTextScenarios(ScenarioSet& set) {
    {  // Z_Number
        Random random;
        std::string digits = "-";
        // Digits from 1 to 9 only, so the number has no leading zero and keeps all its 1500
        // digits.
        for (int i = 0; i < 1500; ++i) digits += static_cast<char>('1' + random.below(9));
        const std::string texts[] = {digits, "777e" + std::to_string(40 * qt::LimbBits), "12345678901234567890123"};
        for (const std::string& ascii : texts) {
            Z* z = set.destination();
            // The shared text is held by the lambda, so the pointer from c_str() is still good
            // each time the scenario runs.
            auto text = std::make_shared<Text>(textOf(ascii));
            set.add("Z_Number " + ascii.substr(0, 12) + "...", {z}, {{z, set.value(3)}},
                    [z, text] { Z_Number(z, text->c_str()); });
        }
    }
    {  // Z_String_DLL
        for (int limbs : {1, 2, 150}) {
            Z* z = set.operand();
            auto value = set.value(limbs);
            Scenario s;
            s.name = "Z_String_DLL " + std::to_string(limbs);
            s.operands = {z};
            // Carries the result from call to observe, which run as separate functions.
            auto text = std::make_shared<std::string>();
            // Shrinks the area before each run; otherwise the first long result would leave it
            // large, and later runs would make no request to grow it.
            s.prepare = [z, value] {
                assign(z, *value);
                shrinkTextArea();
            };
            // A conversion that cannot get its buffers answers with the
            // empty text; the records here are never zero-length texts.
            s.call = [z, text] {
                *text = asciiOf(Z_String_DLL(z));
                return !text->empty();
            };
            s.observe = [text] { return *text; };
            set.add(std::move(s));
        }
        // A thread's first text result: its text area is made then.
        Z* z = set.operand();
        auto value = set.value(3);
        Scenario s;
        s.name = "Z_String_DLL on a new thread";
        s.operands = {z};
        auto text = std::make_shared<std::string>();
        // No shrinking is needed here: each call starts another thread, which has no text area
        // yet.
        s.prepare = [z, value] { assign(z, *value); };
        s.call = [z, text] {
            // The copy is made inside the thread, because the text area belongs to it. The join
            // comes before the string is read, so the two threads do not touch it at the same
            // time.
            std::thread([z, text] { *text = asciiOf(Z_String_DLL(z)); }).join();
            return !text->empty();
        };
        s.observe = [text] { return *text; };
        set.add(std::move(s));
    }
    {  // Z_Debug
        Z* z = set.operand();
        auto value = set.value(20);
        Scenario s;
        s.name = "Z_Debug";
        s.operands = {z};
        s.prepare = [z, value] { assign(z, *value); };
        s.call = [z] { return Z_Debug(z, 1) == 0; };
        // Nothing is compared for this export: the observation is the same empty string for every
        // run.
        s.observe = [] { return std::string(); };
        s.reportsFailure = false;
        set.add(std::move(s));
    }
    {  // Z_Write
        Z* z = set.operand();
        auto value = set.value(12);
        Scenario s;
        s.name = "Z_Write";
        s.operands = {z};
        // Held by both functions of the scenario and closed when the last of them goes, which also
        // removes the temporary file.
        auto file = std::shared_ptr<FILE>(std::tmpfile(), std::fclose);
        auto written = std::make_shared<intptr_t>(0);
        s.prepare = [z, value, file] {
            assign(z, *value);
            // Back to the start, so the runs write over each other instead of making the file
            // longer.
            std::rewind(file.get());
        };
        s.call = [z, file, written] {
            *written = Z_Write(reinterpret_cast<intptr_t>(file.get()), z);
            return *written != 0;
        };
        // Compares the number the call returned, not the contents of the file.
        s.observe = [written] { return std::to_string(*written); };
        set.add(std::move(s));
    }
    {  // Z_Read
        // A stored record of 9 limbs: header, then the limbs.
        auto bytes = std::make_shared<std::vector<unsigned char>>();
        // 72 bytes with 8-byte limbs, 36 with 4-byte ones. The header below stores it in a single
        // byte, so it has to stay below 256.
        const unsigned length = 9 * qt::LimbBytes;
        *bytes = {2, 0xFF, static_cast<unsigned char>(length), 0, 0, 0};
        // Fills the limbs with a fixed pattern, reduced to one byte: 1, 38, 75 and so on. It ends
        // in 68 for 72 bytes and in 16 for 36, so the last byte is not zero.
        for (unsigned i = 0; i < length; ++i) bytes->push_back(static_cast<unsigned char>(i * 37 + 1));
        Z* z = set.destination();
        // A holder for the stream, because prepare opens another one for each run and call must
        // see the current one.
        auto file = std::make_shared<FILE*>(nullptr);
        Scenario s;
        s.name = "Z_Read";
        s.written = {z};
        auto result = std::make_shared<Z*>(nullptr);
        s.prepare = [z, bytes, file] {
            // Gives the record known old contents, so a read that fails can be told from one that
            // succeeds.
            Z_Set(z, 99);
            if (*file != nullptr) std::fclose(*file);
            *file = fmemopen(bytes->data(), bytes->size(), "rb");
        };
        s.call = [z, file, result] {
            *result = Z_Read(reinterpret_cast<intptr_t>(*file), z);
            return *result != nullptr;
        };
        // Also notes whether the pointer returned is the destination passed in, as the snapshot
        // alone would not show it.
        s.observe = [z, result] { return (*result == z ? std::string("destination ") : "other ") + snapshot(*z); };
        set.add(std::move(s));
    }
}

// These exports work on plain limb arrays and not on records, so no scenario here lists a written
// record; the results reach observe through shared buffers.
void addKernelScenarios(ScenarioSet& set) {
    {  // MemoryArithmetic_Multiplication
        const std::pair<size_t, size_t> sizes[] = {{4, 3}, {52, 52}, {130, 100}, {400, 60}, {53, 200}};
        for (auto [first, second] : sizes) {
            Random random;
            auto a = std::make_shared<Limbs>(random.limbs(first));
            auto b = std::make_shared<Limbs>(random.limbs(second));
            auto product = std::make_shared<Limbs>();
            Scenario s;
            s.name = "MemoryArithmetic_Multiplication " + std::to_string(first) + "x" + std::to_string(second);
            // A product has at most as many limbs as its factors together: 130x100 gets 230.
            // Clearing it each time removes the result of the run before.
            s.prepare = [product, first, second] { product->assign(first + second, 0); };
            s.call = [a, b, product] {
                // The address is taken at the time of the call, since the assignment in prepare
                // may have moved the buffer.
                MemoryArithmetic_Multiplication(product->data(), a->data(), a->size() * qt::LimbBytes, b->data(),
                                                b->size() * qt::LimbBytes);
                return true;
            };
            s.observe = [product] {
                // A view over the buffer, made only for the snapshot; it owns nothing. Its fourth
                // value is the index of the top limb, hence the count less one: 7 limbs for 4x3
                // give 6.
                Z view{1, ZKind_Number, 0, static_cast<intptr_t>(product->size()) - 1, product->data()};
                return snapshot(view);
            };
            // Its interface has no failure value: a failed call must only
            // end normally and release its scratch.
            s.reportsFailure = false;
            set.add(std::move(s));
        }
    }
    {  // MemoryArithmetic_Division
        const std::pair<size_t, size_t> sizes[] = {{3, 1}, {12, 5}, {200, 80}};
        for (auto [first, second] : sizes) {
            Random random;
            auto a = std::make_shared<Limbs>(random.limbs(first));
            auto b = std::make_shared<Limbs>(random.limbs(second));
            auto quotient = std::make_shared<Limbs>();
            auto remainder = std::make_shared<Limbs>();
            auto result = std::make_shared<intptr_t>(0);
            Scenario s;
            s.name = "MemoryArithmetic_Division " + std::to_string(first) + "/" + std::to_string(second);
            // For 12/5 this makes 13 quotient and 5 remainder limbs. Both start at zero, so limbs
            // the division does not write look the same in every run.
            s.prepare = [quotient, remainder, first, second] {
                quotient->assign(first + 1, 0);
                remainder->assign(second, 0);
            };
            s.call = [a, b, quotient, remainder, result] {
                *result = MemoryArithmetic_Division(quotient->data(), a->data(), a->size() * qt::LimbBytes, b->data(),
                                                    b->size() * qt::LimbBytes, remainder->data(), 0);
                return *result != 0;
            };
            s.observe = [quotient, remainder, result] {
                Z q{1, ZKind_Number, 0, static_cast<intptr_t>(quotient->size()) - 1, quotient->data()};
                Z r{1, ZKind_Number, 0, static_cast<intptr_t>(remainder->size()) - 1, remainder->data()};
                // The returned value is part of the observation, so a run with the right limbs but
                // another result still differs.
                return std::to_string(*result) + snapshot(q) + snapshot(r);
            };
            set.add(std::move(s));
        }
    }
    {  // MemoryArithmetic_Number
        for (size_t length : {size_t{1}, size_t{17}, size_t{900}}) {
            Random random;
            std::string ascii;
            // Hexadecimal digits in both cases, picked from 22 characters.
            for (size_t i = 0; i < length; ++i) ascii += "0123456789abcdefABCDEF"[random.below(22)];
            auto text = std::make_shared<Text>(textOf(ascii));
            auto limbs = std::make_shared<QuillonLimb*>(nullptr);
            Scenario s;
            s.name = "MemoryArithmetic_Number " + std::to_string(length);
            // Nothing to restore: the text is only read, and the result pointer is replaced by
            // each call.
            s.prepare = [] {};
            s.call = [text, limbs] {
                *limbs = MemoryArithmetic_Number(text->c_str(), 0);
                return *limbs != nullptr;
            };
            // Two digits make a byte, so this rounds the digits up to whole limbs. With 8-byte
            // limbs, 17 digits need (17 + 15) / 16 = 2 limbs and 900 need 57.
            const size_t limbCount = (length + 2 * qt::LimbBytes - 1) / (2 * qt::LimbBytes);
            s.observe = [limbs, limbCount] {
                // There are no limbs to view behind a null result, so it gets a text of its own.
                if (*limbs == nullptr) return std::string("<null>");
                Z view{1, ZKind_Number, 0, static_cast<intptr_t>(limbCount) - 1, *limbs};
                return snapshot(view);
            };
            // The block returned is not released by this scenario, so one block is still allocated
            // after a call that succeeds.
            s.workingBlocksKept = 1;
            set.add(std::move(s));
        }
    }
    {  // MemoryArithmetic_String
        for (size_t count : {size_t{1}, size_t{300}}) {
            Random random;
            auto array = std::make_shared<Limbs>(random.limbs(count));
            auto text = std::make_shared<std::string>();
            Scenario s;
            s.name = "MemoryArithmetic_String " + std::to_string(count);
            // The same reset as for Z_String_DLL: the 300-limb text has to make the area grow on
            // each run.
            s.prepare = shrinkTextArea;
            s.call = [array, text] {
                *text = asciiOf(MemoryArithmetic_String(array->data(), array->size() * qt::LimbBytes));
                return !text->empty();
            };
            s.observe = [text] { return *text; };
            set.add(std::move(s));
        }
    }
}

struct Configuration {
    Storage destinations;
    Source source;
    // True when every request from the chosen one on fails, false when only that one does.
    bool sticky;
};

// Each part of the name comes from one field, so different configurations get different names,
// which the test framework requires. Host records, callbacks and sticky give
// "HostRecords_CallbackFails_FromThenOn".
std::string nameOf(const ::testing::TestParamInfo<Configuration>& info) {
    std::string name = info.param.destinations == Storage::Library ? "LibraryRecords" : "HostRecords";
    name += info.param.source == Source::Heap ? "_HeapFails" : "_CallbackFails";
    return name + (info.param.sticky ? "_FromThenOn" : "_Once");
}

class AllocationFailure : public ::testing::TestWithParam<Configuration> {};

TEST_P(AllocationFailure, EveryExportSurvivesEveryFailingRequest) {
    const Configuration configuration = GetParam();
    // Built anew for each configuration, as the storage of the destinations is fixed when the
    // records are made.
    ScenarioSet set(configuration.destinations);
    addRecordScenarios(set);
    addTextScenarios(set);
    addKernelScenarios(set);
    long positions = 0;
    for (const Scenario& scenario : set.scenarios()) {
        positions += exhaustFailures(scenario, configuration.source, configuration.sticky);
        // Stops at the first scenario that fails, so that what it left behind does not show up as
        // failures of the scenarios after it.
        if (HasFailure()) break;
    }
    // The sites, as offsets into the library, resolve with
    // addr2line -f -C -e <library> <offset>...
    const auto sites = failureSites();
    // The first two numbers belong to this configuration alone, while the sites are gathered over
    // the configurations run so far.
    std::printf("%zu scenarios, %ld failing storage requests tried; %zu distinct library sites failed so far:",
                set.scenarios().size(), positions, sites.size());
    for (size_t offset : sites) std::printf(" 0x%zx", offset);
    std::printf("\n");
}

// Six of the eight combinations: failing host callbacks are paired with host destinations only.
INSTANTIATE_TEST_SUITE_P(Configurations, AllocationFailure,
                         ::testing::Values(Configuration{Storage::Library, Source::Heap, false},
                                           Configuration{Storage::Library, Source::Heap, true},
                                           Configuration{Storage::Host, Source::Heap, false},
                                           Configuration{Storage::Host, Source::Heap, true},
                                           Configuration{Storage::Host, Source::HostCallback, false},
                                           Configuration{Storage::Host, Source::HostCallback, true}),
                         nameOf);

}  // namespace
