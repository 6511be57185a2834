/*
 * Sends one POST through libcurl and reports how it went. The address is checked first, libcurl's
 * global set-up runs once per process, and each call builds its own easy handle with time limits,
 * no redirects and no proxy for loopback hosts. Two callbacks share one Transfer record: one
 * counts and throws away the answer, the other reads the cancel flag. curl's result code and the
 * HTTP status are then folded into an Outcome.
 */
#include "HttpPost.h"

#include <mutex>

#include <curl/curl.h>

namespace
{
constexpr int maximumAddressLength = 2048;
constexpr int maximumAnswerBytes = 64 * 1024;

void initialiseCurlOnce()
{
    // The library's global set-up is not safe to run from two threads at once.
    static std::once_flag once;
    std::call_once (once, []
                    { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

struct Transfer
{
    // May be null, in which case the request cannot be cancelled.
    const std::atomic<bool>* cancel = nullptr;
    size_t answerBytes = 0;
};

size_t discardAnswer (char*, size_t size, size_t count, void* userData)
{
    auto& transfer = *static_cast<Transfer*> (userData);
    // Counted before the test: answers of 40000 and then 30000 bytes reach 70000, above 65536, so
    // the second call returns 0 and curl stops with CURLE_WRITE_ERROR.
    transfer.answerBytes += size * count;
    // A server that answers without end is cut off rather than read forever.
    return transfer.answerBytes > (size_t) maximumAnswerBytes ? 0 : size * count;
}

int checkCancel (void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto& transfer = *static_cast<Transfer*> (userData);
    // Any non-zero return makes curl abort with CURLE_ABORTED_BY_CALLBACK.
    return transfer.cancel != nullptr && transfer.cancel->load() ? 1 : 0;
}
} // namespace

namespace HttpPost
{
bool isValidAddress (const juce::String& address)
{
    if (address.isEmpty() || address.length() > maximumAddressLength)
        return false;

    // Rejects space, every control character below it and DEL.
    for (auto c : address)
        if (c <= ' ' || c == 0x7f)
            return false;

    const auto lower = address.toLowerCase();
    const auto schemeLength = lower.startsWith ("http://") ? 7 : lower.startsWith ("https://") ? 8
                                                                                               : 0;
    if (schemeLength == 0)
        return false;

    // The host runs to the first "/", "?" or "#"; it may carry user info and a port.
    const auto rest = address.substring (schemeLength);
    const auto hostEnd = rest.indexOfAnyOf ("/?#");
    auto host = hostEnd < 0 ? rest : rest.substring (0, hostEnd);
    // Drops user info: "user:pw@host:8080" becomes "host:8080"; without an "@" the host stays
    // whole.
    host = host.fromLastOccurrenceOf ("@", false, false);
    if (host.startsWith ("["))
        return host.contains ("]") && host.length() > 2;
    if (host.contains (":"))
    {
        const auto port = host.fromFirstOccurrenceOf (":", false, false);
        // "host:8080" passes, while "host:", "host:x1" and "host:70000" fail.
        if (! port.containsOnly ("0123456789") || port.isEmpty() || port.length() > 5 || port.getIntValue() < 1 || port.getIntValue() > 65535)
            return false;
        host = host.upToFirstOccurrenceOf (":", false, false);
    }
    return host.isNotEmpty();
}

Outcome post (const juce::String& address, const juce::String& contentType, const juce::String& body,
              int timeoutMs, const std::atomic<bool>* cancel)
{
    Outcome outcome;
    if (! isValidAddress (address))
    {
        outcome.error = "not an http or https address";
        return outcome;
    }

    initialiseCurlOnce();
    std::unique_ptr<CURL, void (*) (CURL*)> curl (curl_easy_init(), curl_easy_cleanup);
    if (curl == nullptr)
    {
        outcome.error = "the HTTP client could not start";
        return outcome;
    }

    const auto url = address.toStdString();
    // The payload must outlive curl_easy_perform, since CURLOPT_POSTFIELDS keeps only its pointer.
    const auto payload = body.toStdString();
    const auto typeHeader = ("Content-Type: " + contentType).toStdString();
    const auto userAgent = juce::String (MIREVO_PRODUCT_NAME "/" MIREVO_VERSION_STRING).toStdString();

    std::unique_ptr<curl_slist, void (*) (curl_slist*)> headers (nullptr, curl_slist_free_all);
    // curl_slist_append returns the new head of the list, so ownership passes through release and
    // back into reset.
    headers.reset (curl_slist_append (headers.release(), typeHeader.c_str()));
    // Without this, curl waits a second for "100 Continue" before sending a large body.
    headers.reset (curl_slist_append (headers.release(), "Expect:"));

    Transfer transfer;
    transfer.cancel = cancel;
    char errorText[CURL_ERROR_SIZE] = {};

    auto* c = curl.get();
    curl_easy_setopt (c, CURLOPT_URL, url.c_str());
    curl_easy_setopt (c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt (c, CURLOPT_FOLLOWLOCATION, 0L);
    // Signals would reach other threads of the program; timeouts work without them.
    curl_easy_setopt (c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (c, CURLOPT_TIMEOUT_MS, (long) timeoutMs);
    curl_easy_setopt (c, CURLOPT_CONNECTTIMEOUT_MS, (long) timeoutMs);
    curl_easy_setopt (c, CURLOPT_POST, 1L);
    curl_easy_setopt (c, CURLOPT_POSTFIELDS, payload.data());
    // An explicit size lets the body hold zero bytes and spares curl a strlen.
    curl_easy_setopt (c, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t) payload.size());
    curl_easy_setopt (c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt (c, CURLOPT_USERAGENT, userAgent.c_str());
    // A proxy set for the machine must not carry a show's cues for a local peer away.
    curl_easy_setopt (c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
    curl_easy_setopt (c, CURLOPT_WRITEFUNCTION, discardAnswer);
    curl_easy_setopt (c, CURLOPT_WRITEDATA, &transfer);
    // The transfer-info callback is called only with progress turned on.
    curl_easy_setopt (c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (c, CURLOPT_XFERINFOFUNCTION, checkCancel);
    curl_easy_setopt (c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt (c, CURLOPT_ERRORBUFFER, errorText);

    const auto code = curl_easy_perform (c);

    long status = 0;
    curl_easy_getinfo (c, CURLINFO_RESPONSE_CODE, &status);
    outcome.status = (int) status;

    // A write error with a 2xx status means the answer was cut at the size cap after the server
    // had accepted the body, so it counts as sent.
    if (code != CURLE_OK && ! (code == CURLE_WRITE_ERROR && status >= 200 && status < 300))
    {
        // Cancellation is named first, then curl's detailed buffer, then its generic text for the
        // code.
        outcome.error = code == CURLE_ABORTED_BY_CALLBACK ? juce::String ("cancelled")
                        : errorText[0] != 0               ? juce::String (errorText)
                                                          : juce::String (curl_easy_strerror (code));
        return outcome;
    }

    // A reply of 404 gives delivered false, status 404 and the reason "HTTP 404".
    if (status < 200 || status >= 300)
    {
        outcome.error = "HTTP " + juce::String (status);
        return outcome;
    }

    outcome.delivered = true;
    return outcome;
}
} // namespace HttpPost
