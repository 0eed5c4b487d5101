// Long texts are case-mapped in pieces; a cut must never change the result. With a small
// piece size, every cut position over texts whose sigmas need their neighbours: the result
// equals the mapping of the whole text in one piece. (A cut is looked for over the last
// quarter of a piece; the samples have a place to cut in every 32 bytes.)
#include <gtest/gtest.h>

#include <string>

#include "support/case_mapping.h"

namespace kovrel {
namespace {

class CaseMappingPieces : public ::testing::Test {
protected:
    void TearDown() override { set_case_mapping_piece_bytes(0); }
};

TEST_F(CaseMappingPieces, CutsNeverChangeTheResult) {
    // Σ inside a word stays σ, at a word's end becomes ς, also across apostrophes, full
    // stops and combining marks, which the context looks through.
    const std::string samples[] = {
        "ΟΔΟΣΟΣ ΣΟΦΟΣ ΑΣΣΟΣ",
        "ΣΣΣ ΣΣ ΑΣΣΑ",
        "ΛΟΓΟΣ'Α ΛΟΓΟΣ.Α ΛΟΓΟΣ:Α ΛΟΓΟΣ^Α ΛΟΓΟΣ`Α",
        "ΟΣ\u0301\u0301ΑΣ\u0301 ΟΔΟΣ\u0301",
        "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣ",
        "Straße ΌΣΟΣ İstanbul ǅemal ΣΑΣ",
    };
    for (const std::string& sample : samples) {
        for (std::size_t lead = 0; lead < 48; ++lead) {
            std::string text(lead, 'x');
            for (int i = 0; i < 8; ++i) text += sample;
            set_case_mapping_piece_bytes(0);
            const std::string lower_whole = to_lower_full(text);
            const std::string upper_whole = to_upper_full(text);
            for (std::size_t piece : {128, 131, 160}) {
                set_case_mapping_piece_bytes(piece);
                EXPECT_EQ(to_lower_full(text), lower_whole) << "lead " << lead << ", pieces of " << piece << ": " << sample;
                EXPECT_EQ(to_upper_full(text), upper_whole) << "lead " << lead << ", pieces of " << piece << ": " << sample;
            }
        }
    }
}

TEST_F(CaseMappingPieces, FinalSigmaAtAPieceEnd) {
    // "ΑΣ" then a letter: a cut right after Σ, at the piece size, would make it look
    // word-final.
    const std::string head(60, 'a');
    set_case_mapping_piece_bytes(64);  // Σ ends at byte 64
    EXPECT_EQ(to_lower_full(head + "ΑΣΑ" + head), head + "ασα" + head);
    EXPECT_EQ(to_lower_full(head + "ΑΣ Α" + head), head + "ας α" + head);
}

}  // namespace
}  // namespace kovrel
