#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <vector>

#include "widgets/question.h"

namespace karvell::test {

// Answers the windows' questions in a test: each question's text is added to
// `asked`, and the answers (indexes into each question's answers) are taken
// from `answers` in turn. A question nobody expected fails the test and gets
// its last answer, the one that changes nothing.
inline Asker scriptedAsker(std::vector<QString>& asked, std::vector<int>& answers) {
    return [&asked, &answers](QWidget*, const Question& question) {
        asked.push_back(question.text);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << question.text.toStdString();
            return static_cast<int>(question.answers.size()) - 1;
        }
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    };
}

}  // namespace karvell::test
