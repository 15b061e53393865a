/*
 * Parses a pipeline text in one pass, moving a position through the script. Words are appended to
 * the last command, and each "|" starts a new command. Quoted pieces and bare characters may join
 * into one word, and $1 or $2 is replaced by its option. Anything else ends parsing with an
 * Exception naming what was found.
 */
#include "babelfish_service/PipelineScript.h"

#include "base/Exception.h"

#include <cctype>

namespace parlandor::babelfish {
namespace {

bool IsBareWordChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
           std::string_view("_./=+,:@%-").find(c) != std::string_view::npos;
}

class ScriptReader {
public:
    ScriptReader(std::string_view script, std::string_view option1, std::string_view option2)
        : FScript(script), FOption1(option1), FOption2(option2)
    {
    }

    std::vector<Command> Read()
    {
        // Parsing starts with one empty stage. An empty script, a leading "|", two in a row or a
        // trailing one each leave an empty stage and fail.
        std::vector<Command> commands(1);
        while (FPos < FScript.size()) {
            char c = FScript[FPos];
            if (c == ' ' || c == '\t' || c == '\n') {
                ++FPos;
            } else if (c == '|') {
                if (commands.back().empty())
                    Fail("an empty stage");
                commands.emplace_back();
                ++FPos;
            } else {
                ReadWord(commands.back());
            }
        }
        if (commands.back().empty())
            Fail("an empty stage");
        return commands;
    }

private:
    void ReadWord(Command& command)
    {
        if (FScript[FPos] == '$') {
            ReadOption(command);
            return;
        }
        std::string word;
        while (FPos < FScript.size()) {
            char c = FScript[FPos];
            // Quoted text is copied as it is and joined to the characters next to it, so ab'c d'e
            // reads as the single word "abc de".
            if (c == '\'') {
                std::size_t close = FScript.find('\'', FPos + 1);
                if (close == std::string_view::npos)
                    Fail("an unclosed quote");
                word += FScript.substr(FPos + 1, close - FPos - 1);
                FPos = close + 1;
            } else if (IsBareWordChar(c)) {
                word += c;
                ++FPos;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '|') {
                break;
            } else {
                // This also catches a "$" inside a word such as a$1, because only a word that
                // starts with "$" is read as an option slot.
                Fail(std::string("the character '") + c + "'");
            }
        }
        command.push_back(std::move(word));
    }

    void ReadOption(Command& command)
    {
        // The slot must be exactly $1 or $2 followed by a blank, "|" or the end of the script. So
        // $10, $HOME and ${1} are all refused.
        std::string_view slot = FScript.substr(FPos, 2);
        std::size_t after = FPos + 2;
        bool standsAlone = after >= FScript.size() || FScript[after] == ' ' || FScript[after] == '\t' ||
                           FScript[after] == '\n' || FScript[after] == '|';
        if ((slot != "$1" && slot != "$2") || !standsAlone)
            Fail("a shell expansion other than $1 or $2");
        std::string_view value = slot == "$1" ? FOption1 : FOption2;
        // An empty option adds no argument at all: "-g $2" with an empty option2 gives just "-g".
        if (!value.empty())
            command.emplace_back(value);
        FPos = after;
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw Exception("Unexpected " + what + " in an Apertium pipeline");
    }

    std::string_view FScript;
    std::string_view FOption1;
    std::string_view FOption2;
    std::size_t FPos = 0;
};

} // namespace

std::vector<Command> ParsePipelineScript(std::string_view script, std::string_view option1,
                                         std::string_view option2)
{
    return ScriptReader(script, option1, option2).Read();
}

} // namespace parlandor::babelfish
