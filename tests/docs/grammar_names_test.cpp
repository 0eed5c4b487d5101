// The editor grammars name every keyword and built-in that the interpreter itself knows, so
// they cannot fall behind the lexer's keywords or the built-in tables. Names are read from
// the interpreter (never restated here); the grammars are read as text in the simple layout
// they are written in (one Vim `syntax` item per logical line, one TextMate pattern object
// per line).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/builtin_table.h"
#include "lexer/lexer.h"
#include "lexer/token.h"

namespace kovrel {
namespace {

// How a grammar must colour a name: a keyword wherever it stands, a function where it is called.
enum class Role { Keyword, Function };

struct NameTable {
    std::string what;
    Role role;
    std::vector<std::string> names;
};

// The keywords are the kinds named Kw...; each spelling is checked against the lexer, so a
// kind whose spelling is not simply its lower-cased name fails here rather than passing.
std::vector<std::string> lexer_keywords() {
    std::vector<std::string> words;
    for (int i = 0; i < token_kind_count; ++i) {
        const auto kind = static_cast<TokenKind>(i);
        const std::string_view name = token_kind_name(kind);
        if (!name.starts_with("Kw")) continue;
        std::string word(name.substr(2));
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::vector<Token> tokens = tokenize(word);
        EXPECT_TRUE(tokens.size() == 2 && tokens[0].kind == kind)
            << "the lexer does not read \"" << word << "\" as " << name;
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> names_of(std::span<const LibraryFunction> table) {
    std::vector<std::string> names;
    for (const LibraryFunction& row : table) names.emplace_back(row.name);
    return names;
}

// Every table of names the interpreter resolves words and calls against; a new table is one
// line here.
std::vector<NameTable> interpreter_tables() {
    return {
        {"keyword", Role::Keyword, lexer_keywords()},
        {"built-in", Role::Function, names_of(builtin_functions())},
        {"extension built-in", Role::Function, names_of(extension_functions())},
    };
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names a pattern spells out. A backslash and the letter after it (\b, \s, \ze) are an
// escape, not part of a name; anything left over besides the names does no harm, since
// only presence is checked.
std::set<std::string> words_of(const std::string& pattern) {
    static const std::regex escape(R"(\\+[A-Za-z])");
    static const std::regex word("[A-Za-z_][A-Za-z0-9_]*");
    const std::string plain = std::regex_replace(pattern, escape, " ");
    std::set<std::string> words;
    for (auto it = std::sregex_iterator(plain.begin(), plain.end(), word);
         it != std::sregex_iterator(); ++it)
        words.insert(it->str());
    return words;
}

// Words per role from the Vim syntax file: keywords from `syntax keyword` items, functions
// from items whose group name ends in "Function".
std::map<Role, std::set<std::string>> vim_words(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] == '\\' && !lines.empty())
            lines.back() += line.substr(first + 1);  // a continuation line
        else
            lines.push_back(line);
    }
    static const std::regex item(R"(^\s*syn(?:tax)?\s+(keyword|match|region)\s+(\w+)\s+(.*)$)");
    std::map<Role, std::set<std::string>> words;
    for (const std::string& line : lines) {
        std::smatch m;
        if (!std::regex_match(line, m, item)) continue;
        const std::string group = m[2];
        if (m[1] == "keyword" && !group.ends_with("Todo")) {
            for (const std::string& w : words_of(m[3])) words[Role::Keyword].insert(w);
        } else if (group.ends_with("Function")) {
            for (const std::string& w : words_of(m[3])) words[Role::Function].insert(w);
        }
    }
    return words;
}

// Words per role from the TextMate grammar: keywords from the patterns scoped keyword.*,
// storage.* or constant.language.*, functions from those scoped support.function.*.
std::map<Role, std::set<std::string>> textmate_words(const std::string& text) {
    static const std::regex rule(R"re(^\s*\{\s*"name":\s*"([^"]+)",\s*"match":\s*"(.*)"\s*\},?\s*$)re");
    std::map<Role, std::set<std::string>> words;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, rule)) continue;
        const std::string scope = m[1];
        Role role;
        if (scope.starts_with("support.function."))
            role = Role::Function;
        else if (scope.starts_with("keyword.") || scope.starts_with("storage.") ||
                 scope.starts_with("constant.language."))
            role = Role::Keyword;
        else
            continue;
        for (const std::string& w : words_of(m[2])) words[role].insert(w);
    }
    return words;
}

TEST(EditorGrammars, NameEveryKeywordAndBuiltinOfTheInterpreter) {
    const std::string editors = KOVREL_SOURCE_DIR "/editors";
    const std::map<std::string, std::map<Role, std::set<std::string>>> grammars = {
        {"vim/syntax/kovrel.vim", vim_words(read_file(editors + "/vim/syntax/kovrel.vim"))},
        {"vscode/syntaxes/kovrel.tmLanguage.json",
         textmate_words(read_file(editors + "/vscode/syntaxes/kovrel.tmLanguage.json"))},
    };
    for (const NameTable& table : interpreter_tables()) {
        ASSERT_FALSE(table.names.empty()) << table.what;
        for (const auto& [file, words] : grammars) {
            const auto found = words.find(table.role);
            for (const std::string& name : table.names)
                EXPECT_TRUE(found != words.end() && found->second.count(name) != 0)
                    << file << " does not colour the " << table.what << " \"" << name << "\"";
        }
    }
}

}  // namespace
}  // namespace kovrel
