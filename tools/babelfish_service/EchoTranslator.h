#pragma once
// A stand-in backend for machines without Apertium and for tests: it answers
// every mode the client offers with the text itself, marked so nobody takes
// it for a translation: "[echo en_fr] text".
#include "babelfish_service/Translator.h"

namespace parlandor::babelfish {

class EchoTranslator final : public Translator {
public:
    std::string Translate(std::string_view mode, std::string_view text,
                          Clock::time_point deadline) override;
    std::string Describe() const override;
};

} // namespace parlandor::babelfish
