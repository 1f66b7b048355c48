// The special-value tables of the reference manual (docs/reference.md), read
// from the manual itself and checked against the library: every cell of the
// operand-by-operand tables (comparison, sum, difference, product, quotient
// and remainder, power, gcd, lcm), the shift table, the modular power table
// and the normal form table. A change of behaviour that the manual does not follow fails here, in
// each of the four builds.
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "support/text_support.hpp"

namespace {

using Row = std::vector<std::string>;

// One Markdown table of the manual: the section it is in, the line before it
// ("Quotient:", "Remainder:"), its header cells and its rows.
struct Table {
    std::string section;
    // The last line before the table that is neither blank nor part of a table. With no prose in
    // between, this is the heading itself, hash signs included.
    std::string caption;
    // Counted from 1, the line of the header row: a failure message points at the table, not at
    // the row that failed.
    int line = 0;
    Row header;
    std::vector<Row> rows;
};

// Strips blanks, asterisks and backticks from both ends only, so a bold or code cell compares as
// plain text. Marks inside a cell stay, and a cell made up of nothing else becomes empty.
std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" *`");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" *`");
    return text.substr(first, last - first + 1);
}

// Splits a table line at its pipes. The line must start with a pipe, which is dropped first, or
// the first cell would be an empty one.
Row cellsOf(const std::string& line) {
    Row cells;
    std::stringstream stream(line.substr(1));
    std::string cell;
    while (std::getline(stream, cell, '|')) cells.push_back(trimmed(cell));
    // Blanks after the closing pipe would count as one more cell. A row whose last cell is really
    // blank loses that cell too, and then comes out shorter than its header.
    if (!cells.empty() && cells.back().empty()) cells.pop_back();
    return cells;
}

// Walks the manual once, remembering the latest heading and prose line for the next table. A
// manual that cannot be opened gives an empty list, which the table count and onlyTable() then
// report as failures.
std::vector<Table> tablesOfManual() {
    std::ifstream manual(QUILLON_REFERENCE_MANUAL);
    std::vector<Table> tables;
    std::string line, section, previous;
    bool inTable = false;
    for (int number = 1; std::getline(manual, line); ++number) {
        // Only third-level headings start a section. A heading of another level leaves the section
        // as it was, so tables below it still belong to the previous one.
        if (line.rfind("### ", 0) == 0) section = line.substr(4);
        const bool tableLine = line.rfind("|", 0) == 0;
        if (tableLine && !inTable) {
            // The first line of a run of table lines is the header. Later lines of the run become
            // rows, except a separator that begins with a pipe and three dashes.
            tables.push_back(Table{section, previous, number, cellsOf(line), {}});
        } else if (tableLine && line.rfind("|---", 0) != 0) {
            tables.back().rows.push_back(cellsOf(line));
        }
        inTable = tableLine;
        // Blank lines are passed over, so a caption still counts when an empty line parts it from
        // its table.
        if (!line.empty() && !tableLine) previous = line;
    }
    return tables;
}

// The operands the tables name: a decimal number, +∞, -∞ or E.
void setOperand(Z* record, const std::string& text) {
    if (text == "E") {
        Z_Error(record);
    } else if (text == "+∞" || text == "-∞") {
        // The infinity sign takes several bytes, but the sign before it is one ASCII character, so
        // the first byte is enough to tell the two apart.
        Z_Infinity(record, text[0] == '-' ? -1 : 1);
    } else {
        qt::readNumber(record, text);
    }
}

// A result cell as the library's text: the number, or the special value's
// name. A cell may explain itself after a space ("1 (from the table)").
std::string expectedText(const std::string& cell) {
    // Without a space, find() gives npos and substr() keeps the whole cell. "1 (from the table)"
    // is cut to "1".
    const std::string value = cell.substr(0, cell.find(' '));
    if (value == "E") return "Error";
    if (value == "+∞") return "Infinity";
    if (value == "-∞") return "-Infinity";
    return value;
}

// The third record serves as the remainder, as the destination of gcd and lcm, or as the modulus,
// depending on the table.
struct Records {
    qt::LibraryZ first, second, third;
};

using Operation = std::function<std::string(Records&)>;

std::string textOf(Z* record) { return qt::decimalOf(record); }

// The operation of each operand-by-operand table, by section and caption.
const std::map<std::string, Operation>& binaryOperations() {
    static const std::map<std::string, Operation> operations = {
        {"Z_Compare", [](Records& r) { return std::to_string(Z_Compare(&r.first, &r.second)); }},
        {"Z_Add", [](Records& r) { return textOf(Z_Add(&r.first, &r.second)); }},
        {"Z_Subtract", [](Records& r) { return textOf(Z_Subtract(&r.first, &r.second)); }},
        {"Z_Multiply", [](Records& r) { return textOf(Z_Multiply(&r.first, &r.second)); }},
        {"Z_Divide Quotient:", [](Records& r) { return textOf(Z_Divide(&r.first, &r.second, &r.third)); }},
        {"Z_Divide Remainder:", [](Records& r) {
             // The return value is the quotient, which the entry above checks. Here it is dropped
             // and the remainder is read from the third record.
             Z_Divide(&r.first, &r.second, &r.third);
             return textOf(&r.third);
         }},
        {"Z_Power, Z_PowerModulo", [](Records& r) { return textOf(Z_Power(&r.first, &r.second, nullptr)); }},
        {"Z_GreatestCommonDivisor",
         [](Records& r) { return textOf(Z_GreatestCommonDivisor(&r.third, &r.first, &r.second)); }},
        {"Z_LeastCommonMultiple",
         [](Records& r) { return textOf(Z_LeastCommonMultiple(&r.third, &r.first, &r.second)); }},
    };
    return operations;
}

// Picks tables with a backslash in the corner cell and eight operand columns. The modular power
// table shares a section with an operand table but has four columns, so it is left out here.
bool isOperandTable(const Table& table) {
    return table.header.size() == 9 && table.header[0].find('\\') != std::string::npos;
}

// Tries the section with its caption first, as the two division tables share a section: "Z_Divide
// Quotient:" is in the map. For a table whose caption is ordinary prose the joined key is not
// found, and the section alone decides.
std::string operationKey(const Table& table) {
    const std::string withCaption = table.section + " " + table.caption;
    return binaryOperations().count(withCaption) != 0 ? withCaption : table.section;
}

TEST(ReferenceTables, OperandByOperandTablesHold) {
    int checkedTables = 0;
    for (const Table& table : tablesOfManual()) {
        if (!isOperandTable(table)) continue;
        const auto operation = binaryOperations().find(operationKey(table));
        ASSERT_NE(operation, binaryOperations().end())
            << "reference.md:" << table.line << ": a table of " << table.section << " this test does not know";
        ++checkedTables;
        for (const Row& row : table.rows) {
            ASSERT_EQ(row.size(), table.header.size()) << "reference.md:" << table.line;
            // Column 0 holds the row's operand, which goes first; the header cell is the second
            // operand. So "a minus b" has a at the left and b at the top.
            for (size_t column = 1; column < row.size(); ++column) {
                // New records for each cell, because the operations write their results into them.
                Records records;
                setOperand(&records.first, row[0]);
                setOperand(&records.second, table.header[column]);
                EXPECT_EQ(operation->second(records), expectedText(row[column]))
                    << "reference.md:" << table.line << ": " << operationKey(table) << " of " << row[0] << " and "
                    << table.header[column];
            }
        }
    }
    // One table for each entry of binaryOperations(). This also catches a table whose header
    // changed so that isOperandTable() passes over it.
    EXPECT_EQ(checkedTables, 9) << "the manual's operand tables went missing";
}

// Gives the first match from a list read once and kept for the whole run, so the reference stays
// valid. With no match it records a failure and returns an empty table, whose missing header or
// rows then show in the caller.
const Table& onlyTable(const std::string& section, const std::string& firstHeader) {
    static const std::vector<Table> tables = tablesOfManual();
    for (const Table& table : tables) {
        if (table.section == section && !table.header.empty() && table.header[0] == firstHeader) return table;
    }
    static const Table none;
    ADD_FAILURE() << "no table of " << section << " starting with " << firstHeader;
    return none;
}

// "+∞, -∞, E" names three operands with one row.
std::vector<std::string> operandsOfCell(const std::string& cell) {
    std::vector<std::string> operands;
    std::stringstream stream(cell);
    std::string operand;
    while (std::getline(stream, operand, ',')) operands.push_back(trimmed(operand));
    return operands;
}

TEST(ReferenceTables, ShiftTableHolds) {
    const Table& table = onlyTable("Z_Shift", "z");
    ASSERT_EQ(table.header, (Row{"z", "by 3", "by -1"}));
    EXPECT_EQ(table.rows.size(), 6u);
    // In the order of the header checked above: column 1 shifts by 3, column 2 by -1.
    const intptr_t counts[] = {3, -1};
    for (const Row& row : table.rows) {
        for (const std::string& operand : operandsOfCell(row[0])) {
            for (size_t column = 1; column <= 2; ++column) {
                qt::LibraryZ z;
                setOperand(&z, operand);
                EXPECT_EQ(textOf(Z_Shift(&z, counts[column - 1])), expectedText(row[column]))
                    << "reference.md:" << table.line << ": " << operand << " " << table.header[column];
            }
        }
    }
}

TEST(ReferenceTables, ModularPowerTableHolds) {
    const Table& table = onlyTable("Z_Power, Z_PowerModulo", "base");
    ASSERT_EQ(table.header, (Row{"base", "exponent", "modulus", "result"}));
    EXPECT_GE(table.rows.size(), 10u);
    for (const Row& row : table.rows) {
        // Each row must hold for both functions, which share one signature.
        for (auto power : {Z_Power, Z_PowerModulo}) {
            Records records;
            setOperand(&records.first, row[0]);
            setOperand(&records.second, row[1]);
            setOperand(&records.third, row[2]);
            EXPECT_EQ(textOf(power(&records.first, &records.second, &records.third)), expectedText(row[3]))
                << "reference.md:" << table.line << ": " << row[0] << "^" << row[1] << " mod " << row[2];
        }
    }
}

// A record as the normal form table writes it: "Kind, Sign, (limbs)".
struct RawRecord {
    // The order of the fields matters: the record read back after Z_Simplify is built from a plain
    // list of kind, sign and limbs.
    intptr_t kind = 0;
    intptr_t sign = 0;
    qt::Limbs limbs;
    bool operator==(const RawRecord& other) const {
        return kind == other.kind && sign == other.sign && limbs == other.limbs;
    }
};

// Reads "2, -1, (5, 7, 0)" as kind 2, sign -1 and three limbs. Text after the closing bracket is
// ignored. Limbs are appended, so the record passed in must be a new one; a cell that does not
// match leaves it untouched.
bool parseRaw(const std::string& cell, RawRecord& record) {
    static const std::regex pattern(R"(^([-+]?\d+), ([-+]?\d+), \(([\d, ]+)\))");
    std::smatch match;
    if (!std::regex_search(cell, match, pattern)) return false;
    record.kind = std::stol(match[1]);
    record.sign = std::stol(match[2]);
    std::stringstream limbs(match[3]);
    std::string limb;
    while (std::getline(limbs, limb, ',')) record.limbs.push_back(static_cast<QuillonLimb>(std::stoul(limb)));
    return true;
}

TEST(ReferenceTables, NormalFormTableHolds) {
    const Table& table = onlyTable("Z_Simplify", "before (`Kind`, `Sign`, limbs)");
    EXPECT_EQ(table.rows.size(), 5u);
    for (const Row& row : table.rows) {
        RawRecord before, expected;
        ASSERT_TRUE(parseRaw(row[0], before)) << "reference.md:" << table.line << ": " << row[0];
        if (row[1].rfind("unchanged", 0) == 0) {
            expected = before;
        } else {
            ASSERT_TRUE(parseRaw(row[1], expected)) << "reference.md:" << table.line << ": " << row[1];
        }
        qt::LibraryZ z;
        // Sign comes before kind here, the reverse of the order in the table.
        qt::assignRaw(&z, before.sign, before.kind, before.limbs);
        Z_Simplify(&z);
        const RawRecord after{z.Kind, z.Sign, qt::limbsOf(z)};
        EXPECT_TRUE(after == expected) << "reference.md:" << table.line << ": " << row[0] << " became " << after.kind
                                       << ", " << after.sign << " with " << after.limbs.size() << " limbs";
    }
}

}  // namespace
