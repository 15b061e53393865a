#include "soap/CurlHandle.h"

namespace parlandor::soap {

TCurlEasy NewCurlEasy()
{
    // libcurl wants one global initialisation before the first handle; a
    // function-local static makes it happen once, also with several threads.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK)
        return nullptr;
    return TCurlEasy(curl_easy_init());
}

bool TCurlHeaderList::Append(const std::string& line)
{
    curl_slist* head = curl_slist_append(FList.get(), line.c_str());
    if (head == nullptr)
        return false;  // the old list is untouched and still ours
    if (!FList)
        FList.reset(head);
    return true;
}

} // namespace parlandor::soap
