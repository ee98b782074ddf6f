/*
 * Reads a CSV trace line by line and stops at the first fault. ReadHeader turns the column names
 * into a list of sample fields, in the file's order; each later line is split, parsed into those
 * fields and checked against the first and the previous row. The helpers return false with a
 * reason, to which ReadTrace adds the line number. Rows collect in a local vector that reaches the
 * caller only after the whole stream has passed.
 */
#include "replay/trace_csv.h"

#include <array>
#include <cinttypes>
#include <cstdio>

namespace {

// Ties a column's name to the field it fills; the header, the error messages and the size check
// all work from this table.
struct Column {
  const char* name;
  std::uint64_t TraceSample::*field;
};

// In the order the recorder writes them.
constexpr std::array<Column, 6> kColumns = {{
    {"ms", &TraceSample::ms},
    {"total_kb", &TraceSample::totalKB},
    {"avail_kb", &TraceSample::availKB},
    {"pagefile_total_kb", &TraceSample::pagefileTotalKB},
    {"pagefile_avail_kb", &TraceSample::pagefileAvailKB},
    {"cache_kb", &TraceSample::cacheKB},
}};

std::string Trim(const std::string& text) {
  const char* blanks = " \t";
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Splits at every comma, with no quoting, and keeps empty fields: "1,,3," gives four. An empty
// line gives one empty field, so the result always has a first element.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = line.find(',', start);
    fields.push_back(Trim(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// A value as the user wrote it, shortened so that one bad field cannot flood
// the message.
std::string Quoted(const std::string& text) {
  constexpr std::size_t kShown = 24;
  return "'" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "'";
}

bool IsDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A whole number of at most 64 bits; the reason it is not one otherwise.
bool ParseWhole(const std::string& text, const char* column, std::uint64_t& value, std::string& why) {
  if (text.empty()) {
    why = std::string(column) + " is empty";
    return false;
  }
  // Tested before the general case for a clearer message. "-5" is negative; a lone "-" leaves no
  // digits and falls through to "not a whole number".
  if (text[0] == '-' && IsDigits(text.substr(1))) {
    why = std::string(column) + " is negative: " + text;
    return false;
  }
  if (!IsDigits(text)) {
    why = std::string(column) + " is not a whole number: " + Quoted(text);
    return false;
  }
  std::uint64_t result = 0;
  for (char c : text) {
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since unsigned overflow would wrap silently. After
    // 1844674407370955161 a digit 5 still fits and gives UINT64_MAX, while a 6 is refused.
    if (result > (UINT64_MAX - digit) / 10) {
      why = std::string(column) + " is too large: " + Quoted(text);
      return false;
    }
    result = result * 10 + digit;
  }
  // Set only on success; a refused text leaves value alone.
  value = result;
  return true;
}

std::string Number(std::uint64_t value) { return std::to_string(value); }

// The faults of one row read whole: sizes no machine has, and figures that
// contradict each other or the rows before.
bool CheckRow(const TraceSample& row, const TraceSample* previous, const TraceSample& first, std::string& why) {
  // Starts at 1 because column 0 is ms, a time and not a size. ms therefore has to stay first in
  // kColumns.
  for (std::size_t i = 1; i < kColumns.size(); ++i) {
    if (row.*kColumns[i].field > kTraceMaxKB) {
      why = std::string(kColumns[i].name) + " " + Number(row.*kColumns[i].field) + " is more than any machine has (at most " +
            Number(kTraceMaxKB) + " KB)";
      return false;
    }
  }
  if (row.totalKB < kTraceMinTotalKB) {
    why = "total_kb " + Number(row.totalKB) + " is too small for a machine (at least " + Number(kTraceMinTotalKB) +
          " KB)";
    return false;
  }
  // previous is null for the first row, which has nothing to agree with yet.
  if (previous && row.totalKB != first.totalKB) {
    why = "total_kb " + Number(row.totalKB) + " differs from the first row's " + Number(first.totalKB) +
          ": a trace is of one machine";
    return false;
  }
  if (row.availKB > row.totalKB) {
    why = "avail_kb " + Number(row.availKB) + " is more than total_kb " + Number(row.totalKB);
    return false;
  }
  if (row.pagefileAvailKB > row.pagefileTotalKB) {
    why = "pagefile_avail_kb " + Number(row.pagefileAvailKB) + " is more than pagefile_total_kb " +
          Number(row.pagefileTotalKB);
    return false;
  }
  if (row.cacheKB > row.totalKB) {
    why = "cache_kb " + Number(row.cacheKB) + " is more than total_kb " + Number(row.totalKB);
    return false;
  }
  // Equal times are refused too, so ms rises strictly from row to row.
  if (previous && row.ms <= previous->ms) {
    why = "ms " + Number(row.ms) + " does not come after the previous row's " + Number(previous->ms) +
          " (rows out of order)";
    return false;
  }
  return true;
}

// Which field of a row each column of the header fills.
bool ReadHeader(std::string line, std::array<std::uint64_t TraceSample::*, kColumns.size()>& order,
                std::string& why) {
  const std::string kBom = "\xEF\xBB\xBF";
  // Left in place, the mark would become part of the first name and make it an unknown column.
  if (line.compare(0, kBom.size(), kBom) == 0) line.erase(0, kBom.size());
  std::vector<std::string> names = SplitFields(line);
  // The array's size counts the line end and the terminator; both are cut off for use inside a
  // message.
  const std::string expected(kTraceHeaderLine, sizeof kTraceHeaderLine - 2);
  // A number in first place means that data starts where the header should be, which deserves a
  // plainer message than "unknown column '0'".
  if (Trim(line).empty() || IsDigits(names[0])) {
    why = "no header: a trace begins with the line " + expected;
    return false;
  }
  std::array<bool, kColumns.size()> seen{};
  std::size_t position = 0;
  for (const std::string& name : names) {
    std::size_t column = 0;
    while (column < kColumns.size() && name != kColumns[column].name) ++column;
    if (column == kColumns.size()) {
      why = "unknown column " + Quoted(name) + " in the header (expected " + expected + ")";
      return false;
    }
    if (seen[column]) {
      why = "column " + name + " appears twice in the header";
      return false;
    }
    seen[column] = true;
    // A seventh name is either unknown or a repeat and has been refused above, so the bound is
    // only a guard.
    if (position < order.size()) order[position] = kColumns[column].field;
    ++position;
  }
  // Names cannot repeat, so once all six are seen, order is completely filled.
  for (std::size_t column = 0; column < kColumns.size(); ++column) {
    if (!seen[column]) {
      why = std::string("the header lacks column ") + kColumns[column].name + " (expected " + expected + ")";
      return false;
    }
  }
  return true;
}

const char* ColumnName(std::uint64_t TraceSample::*field) {
  for (const Column& column : kColumns)
    if (column.field == field) return column.name;
  return "?";
}

}  // namespace

bool ReadTrace(std::istream& in, std::vector<TraceSample>& samples, TraceError& error) {
  std::vector<TraceSample> rows;
  std::array<std::uint64_t TraceSample::*, kColumns.size()> order{};
  bool haveHeader = false;
  std::string line;
  std::size_t lineNumber = 0;
  // Returns false so that a caller can report and leave in one statement. lineNumber is captured
  // by reference and gives the line being read at that moment.
  auto fail = [&](std::string why) {
    error.line = lineNumber;
    error.message = std::move(why);
    return false;
  };

  while (std::getline(in, line)) {
    ++lineNumber;
    // getline removes only the line feed, so a CR-LF file leaves the carriage return behind.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The header must be the very first line: a blank one before it is refused by ReadHeader,
    // while blank lines further down are skipped.
    if (!haveHeader) {
      std::string why;
      if (!ReadHeader(line, order, why)) return fail(why);
      haveHeader = true;
      continue;
    }
    if (Trim(line).empty()) continue;  // a blank line, at the end of a file say

    std::vector<std::string> fields = SplitFields(line);
    // This also keeps order[i] below within its bounds.
    if (fields.size() != kColumns.size())
      return fail(std::to_string(fields.size()) + " values where the header has " + std::to_string(kColumns.size()) +
                  " columns");
    TraceSample row;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string why;
      if (!ParseWhole(fields[i], ColumnName(order[i]), row.*order[i], why)) return fail(why);
    }
    std::string why;
    // The first row stands in as its own first row, because rows is still empty.
    if (!CheckRow(row, rows.empty() ? nullptr : &rows.back(), rows.empty() ? row : rows.front(), why))
      return fail(why);
    rows.push_back(row);
  }
  // getline stops the same way at the end and on a read error. Without this test, a trace cut
  // short by an error would pass as complete.
  if (in.bad()) return fail("the trace could not be read to its end");
  if (!haveHeader) {
    // No line was read, so the count is still 0; the fault is reported where the header belongs.
    lineNumber = 1;
    return fail("the trace is empty: it begins with the line " + std::string(kTraceHeaderLine, sizeof kTraceHeaderLine - 2));
  }
  if (rows.empty()) return fail("the trace has a header but no rows");
  samples = std::move(rows);
  return true;
}
