#pragma once
// Owners for libcurl's easy handle and header list.
#include <curl/curl.h>

#include <memory>
#include <string>
#include <type_traits>

namespace parlandor::soap {

struct TCurlEasyCleanup {
    void operator()(CURL* handle) const noexcept { curl_easy_cleanup(handle); }
};
// An easy handle; its connection cache holds the open connection, so
// dropping the handle closes the connection.
using TCurlEasy = std::unique_ptr<CURL, TCurlEasyCleanup>;

// A new easy handle (libcurl initialised on first use), or null when libcurl
// cannot allocate one.
TCurlEasy NewCurlEasy();

// Sets options on a handle, remembering the first one libcurl refused.
class TCurlOptions {
public:
    explicit TCurlOptions(CURL* handle) : FHandle(handle) {}

    template <typename T>
        requires(!std::is_class_v<T>)  // a class passed through C varargs would be garbage
    TCurlOptions& Set(CURLoption option, T value)
    {
        const CURLcode rc = curl_easy_setopt(FHandle, option, value);
        if (FError == CURLE_OK)
            FError = rc;
        return *this;
    }
    // libcurl copies string options.
    TCurlOptions& Set(CURLoption option, const std::string& value) { return Set(option, value.c_str()); }

    CURLcode Error() const { return FError; }

private:
    CURL* FHandle;
    CURLcode FError = CURLE_OK;
};

class TCurlHeaderList {
public:
    // Returns false when libcurl cannot allocate the entry.
    bool Append(const std::string& line);
    curl_slist* Get() const { return FList.get(); }

private:
    struct TFree {
        void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
    };
    std::unique_ptr<curl_slist, TFree> FList;
};

} // namespace parlandor::soap
