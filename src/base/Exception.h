#pragma once
// The platform's exception family: every failure the system reports carries a
// class name and a message, and both are part of the observable behaviour
// (the traffic log writes "ClassName: Message").
#include <exception>
#include <string>

namespace parlandor {

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : FMessage(std::move(message)) {}

    const std::string& Message() const noexcept { return FMessage; }
    virtual const char* ClassName() const noexcept { return "Exception"; }
    const char* what() const noexcept override { return FMessage.c_str(); }

private:
    std::string FMessage;
};

// Declares an exception class that adds nothing but its own class name.
#define PARLANDOR_DECLARE_EXCEPTION(Name, Base)                               \
    class Name : public Base {                                                \
    public:                                                                   \
        using Base::Base;                                                     \
        const char* ClassName() const noexcept override { return #Name; }    \
    }

PARLANDOR_DECLARE_EXCEPTION(EAbort, Exception);
PARLANDOR_DECLARE_EXCEPTION(EAbstractError, Exception);
PARLANDOR_DECLARE_EXCEPTION(EConvertError, Exception);
PARLANDOR_DECLARE_EXCEPTION(EThread, Exception);
PARLANDOR_DECLARE_EXCEPTION(EStreamError, Exception);
PARLANDOR_DECLARE_EXCEPTION(EReadError, EStreamError);
PARLANDOR_DECLARE_EXCEPTION(EWriteError, EStreamError);
PARLANDOR_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
PARLANDOR_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);
PARLANDOR_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);

// The platform's fixed messages.
inline constexpr const char* SOperationAborted = "Operation aborted";
inline constexpr const char* SAbstractError = "Abstract Error";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SThreadCreateError = "Thread creation error: %s";

// Fills each "%s" of a message template in turn; the platform's messages use
// nothing else.
std::string FillMessage(const std::string& pattern, std::initializer_list<std::string> args);

} // namespace parlandor
