// The `args` extension: the script's command-line words.
#include <string>
#include <vector>

#include "builtins/extensions.h"
#include "support/unicode.h"

namespace kovrel {

namespace {

// Strings hold UTF-8 text, but a command-line word is any bytes: each byte that starts no
// well-formed sequence becomes U+FFFD.
std::string as_valid_utf8(std::string_view word) {
    if (is_valid_utf8(word)) return std::string(word);
    std::string text;
    for (std::size_t pos = 0; pos < word.size();) {
        std::size_t length = 0;
        append_utf8(text, decode_utf8(word, pos, length));
        pos += length;
    }
    return text;
}

}  // namespace

Value builtin_args(Interpreter& interp, const Args&) {
    std::vector<Value> words;
    words.reserve(interp.script_arguments.size());
    for (const std::string& word : interp.script_arguments) words.push_back(Value::string(as_valid_utf8(word)));
    return Value::array(std::move(words));
}

}  // namespace kovrel
