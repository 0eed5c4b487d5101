/*
 * Passes each warning through a set of places and causes, so a repeat stops at one lookup; a new
 * one becomes a single line for err_line or, past the limit, only raises the count that finish()
 * writes and resets.
 */
#include "support/warnings.h"

#include <utility>

#include "support/output.h"

namespace kovrel {

WarningLog::WarningLog(std::string source_name) : source_name_(std::move(source_name)) {}

std::size_t WarningLog::PlaceHash::operator()(const Place& place) const noexcept {
    std::uint64_t h = place.line * 0x9E3779B97F4A7C15ull;
    // The cause is one byte wide and fills the low eight bits under the column: column 3 with
    // cause 2 gives 770.
    h ^= (static_cast<std::uint64_t>(place.column) << 8 | static_cast<std::uint64_t>(place.cause)) +
         0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h ^ (h >> 29));
}

void WarningLog::warn(SourcePos at, WarningCause cause, std::string_view text) {
    const bool known = at.line != 0;
    // Warnings at the unknown position share the key 0:0, so each cause is written at most once
    // among them.
    if (!seen_.insert(Place{at.line, at.column, cause}).second) return;
    ++distinct_;
    if (distinct_ > shown_limit) {
        ++unshown_;
        return;
    }
    std::string out;
    out.reserve(source_name_.size() + text.size() + 48);
    out.append(source_name_);
    if (known) {
        out.push_back(':');
        out.append(std::to_string(at.line));
        out.push_back(':');
        out.append(std::to_string(at.column));
    }
    out.append(": warning: ");
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte < 0x20 || byte == 0x7F ? '?' : c);
    }
    err_line(out);
}

std::string WarningLog::place_text(SourcePos at) const {
    if (at.line == 0) return "?";
    return std::to_string(at.line) + ":" + std::to_string(at.column);
}

void WarningLog::finish() {
    if (unshown_ == 0) return;
    err_line("... " + std::to_string(unshown_) + (unshown_ == 1 ? " more warning" : " more warnings"));
    unshown_ = 0;
}

}  // namespace kovrel
