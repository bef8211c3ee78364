// The checker's moments of each call stand in the contract: every tag of a function's comment in
// suites.h, and no other, is in its row.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "checks/call_moments.h"

namespace {

// The comment lines right above the function's member in the header, joined by spaces.
std::string CommentAbove(const std::string& header, std::string_view function)
{
    // The closing parenthesis keeps a name that begins a longer one from matching the longer
    // member.
    const std::string member = "(HOSTCALL* " + std::string(function) + ")";
    const std::size_t at = header.find(member);
    if (at == std::string::npos) return {};
    std::size_t end = header.rfind('\n', at);
    std::string comment;
    // Walks upwards from the line above the member. At the header's first line rfind gives npos,
    // so start + 1 wraps to 0 and the line is still read whole before the loop ends.
    while (end != std::string::npos && end > 0) {
        const std::size_t start = header.rfind('\n', end - 1);
        const std::string line = header.substr(start + 1, end - start - 1);
        const std::size_t mark = line.find("// ");
        // A blank line, code with a trailing comment or a bare "//" ends the block.
        if (mark == std::string::npos || line.find_first_not_of(' ') != mark) break;
        // Lines arrive bottom up, so each goes in front; the added space lets a tag wrapped over
        // two lines still match.
        comment.insert(0, line.substr(mark + 3).append(" "));
        end = start;
    }
    return comment;
}

TEST(CallMomentsTest, EachFunctionsTagsAreTheOnesItsCommentInTheContractStartsWith)
{
    std::ifstream file(SLEWLINE_SUITES_HEADER);
    ASSERT_TRUE(file) << SLEWLINE_SUITES_HEADER;
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string header = bytes.str();
    const std::regex tag(R"(\[[A-Za-z ]+\])");
    for (const checks::FunctionMoments& row : checks::CallMoments()) {
        SCOPED_TRACE(std::string(row.function));
        const std::string comment = CommentAbove(header, row.function);
        ASSERT_FALSE(comment.empty()) << "no comment above the member in suites.h";
        std::vector<std::string> inComment;
        for (auto m = std::sregex_iterator(comment.begin(), comment.end(), tag); m != std::sregex_iterator(); ++m)
            inComment.push_back(m->str());
        std::vector<std::string> inRow;
        for (std::string_view each : row.tags) {
            if (each.empty()) continue;
            // Drops words after the bracket: "[A b] c" gives "[A b]". The next check wants the
            // entry whole.
            inRow.push_back(std::string(each.substr(0, each.find(']') + 1)));
            EXPECT_NE(comment.find(std::string(each)), std::string::npos) << each << " is not in: " << comment;
        }
        // Compares order and repeats too, not just which tags occur.
        EXPECT_EQ(inComment, inRow) << comment;
    }
}

}  // namespace
