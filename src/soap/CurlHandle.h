#pragma once
// Owners for libcurl's easy handle and header list.
#include <curl/curl.h>

#include <memory>
#include <string>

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
