#pragma once
// What the service asks of a translation backend.
#include <chrono>
#include <string>
#include <string_view>

namespace parlandor::babelfish {

using Clock = std::chrono::steady_clock;

class Translator {
public:
    virtual ~Translator() = default;

    // Translates UTF-8 text for a mode such as "en_fr", giving up at the
    // deadline. Every failure is an ESoapFault with a message for people.
    // Called from many threads at once.
    virtual std::string Translate(std::string_view mode, std::string_view text,
                                  Clock::time_point deadline) = 0;

    // One line for the start-up banner: which backend answers.
    virtual std::string Describe() const = 0;
};

// Refuses text a translator must not take: a NUL (Apertium cuts the text
// there) or bytes that are not UTF-8 (Apertium blanks the rest).
void CheckTranslatableText(std::string_view text);

} // namespace parlandor::babelfish
