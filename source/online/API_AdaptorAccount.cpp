// The requests of the account and of the program's own reports: sign-in and sign-up, the
// profile, the crash and usage reports and the error report.

#include "online/API_Adaptor.h"

#include "core/MySharedData.h"
#include "online/JsonToJuceReader.h"

namespace
{
std::atomic<bool> crashReportStarted { false };
std::atomic<bool> usageReportStarted { false };

juce::String versionText()
{
    return juce::String (productVersion, 2);
}

juce::String operatingSystemText()
{
    return juce::SystemStats::getOperatingSystemName() + " (64)";
}

/** The user's two-letter country code ("US" when the system gives none), a blank, and the
    preferred display language. */
juce::String regionText()
{
    auto country = juce::SystemStats::getUserRegion().trim();

    if (country.isEmpty())
        country = "US";

    return country + " " + juce::SystemStats::getDisplayLanguage();
}
} // namespace

void API_Adaptor::allowReportsAgain()
{
    crashReportStarted = false;
    usageReportStarted = false;
}

juce::String API_Adaptor::userEmailOr (const juce::String& fallback)
{
    const auto account = userData;
    return account.hasProperty ("email") ? account.getProperty ("email").toString() : fallback;
}

//==============================================================================
// Reports

void API_Adaptor::sendCrashLog()
{
    const auto base = makeRequest ("crashlogs/report_crash/");

    if (base.isEmpty() || crashReportStarted.exchange (true))
        return;

    const auto placeholder = sharedData() != nullptr ? sharedData()->getPlaceholderAccountEmail() : juce::String();
    const auto url = base.withParameter ("product_name", MySharedData::getProductName())
                         .withParameter ("version", versionText())
                         .withParameter ("OS", operatingSystemText())
                         .withParameter ("user_email", userEmailOr (placeholder));

    // Queued from the message loop (never from inside a constructor) and sent by the worker,
    // only while this client still exists; a report whose client went first stays on disk for
    // the next start.
    juce::MessageManager::callAsync ([url, client = juce::WeakReference<API_Adaptor> (this)]
    {
        if (client != nullptr)
            client->enqueue (url, crashLogJob, {});
    });
}

void API_Adaptor::uploadCrashLog (const juce::URL& url)
{
    const auto log = MySharedData::getCrashLogFile();

    if (log.existsAsFile())
        WebService::send (url.withFileToUpload ("crash_file", log, "text/plain"), crashLogTimeoutMs,
                          juce::URL::ParameterHandling::inPostData, &workerCancellation);

    // Sent or not, the log goes; one whose client went while it was on its way stays.
    if (! threadShouldExit())
        log.deleteFile();
}

void API_Adaptor_Deleting::startUsageSession()
{
    const auto base = makeRequest ("usage/start_session/");

    if (base.isEmpty() || usageReportStarted.exchange (true))
        return;

    const auto host = juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName();
    enqueue (base.withParameter ("user_email", userEmailOr ({}))
                 .withParameter ("product_name", MySharedData::getProductName())
                 .withParameter ("version", versionText())
                 .withParameter ("OS", operatingSystemText())
                 .withParameter ("host", host)
                 .withParameter ("region", regionText()),
             postJob, {});
}

void API_Adaptor_Deleting::startQueuedJobs()
{
    delete this;
}

void sendErrorReport (const juce::String& subject, const juce::String& message)
{
    const auto base = WebService::currentBaseAddress();

    if (base.isEmpty())
        return;

    WebService::send (juce::URL (base + "send_error_email/").withParameter ("subject", subject)
                                                           .withParameter ("message", message),
                      5000);
}

//==============================================================================
// Account

juce::ValueTree API_Adaptor::login (const juce::String& identity, const juce::String& password)
{
    return postAndParse (makeRequest ("customer/login/").withParameter ("email", identity)
                                                        .withParameter ("password", password),
                         8000, "response");
}

juce::ValueTree API_Adaptor::registerCustomer (const juce::String& email, const juce::String& userName, const juce::String& password)
{
    return postAndParse (makeRequest ("customer/register/").withParameter ("email", email)
                                                           .withParameter ("password", password)
                                                           .withParameter ("user_name", userName),
                         6000, "response");
}

juce::ValueTree API_Adaptor::getUserInfo (const juce::String& email, bool synchronous)
{
    const auto url = makeRequest ("registration/get_user_info/").withParameter ("user_email", email);

    if (synchronous)
        return postAndParse (url, 6000, "userData");

    enqueue (url, postJob, {});
    return {};
}

juce::ValueTree API_Adaptor::getUserInfoById (int userId)
{
    if (userId > 0)
        enqueue (makeRequest ("registration/get_user_info/").withParameter ("user_id", juce::String (userId)), postJob, {});

    return {};
}

void API_Adaptor::setUserInfo (const juce::ValueTree& info)
{
    auto url = makeRequest ("registration/set_user_info/").withParameter ("user_email", userEmailOr ({}));

    for (int i = 0; i < info.getNumProperties(); ++i)
    {
        const auto name = info.getPropertyName (i);
        const auto value = info.getProperty (name).toString();

        if (value.isNotEmpty())
            url = url.withParameter (name.toString(), value);
    }

    postAndParse (url, 3000, "response");
}

void API_Adaptor::uploadProfileImage (const juce::String& imagePath)
{
    if (! juce::File::isAbsolutePath (imagePath) || ! juce::File (imagePath).existsAsFile())
        return;

    const auto url = makeRequest ("registration/upload_profile_image/")
                         .withFileToUpload ("profile_image", juce::File (imagePath), "image/jpeg")
                         .withParameter ("user_email", userEmailOr ("none"));

    const auto answer = canReach (url) ? WebService::send (url, 10000) : juce::String();
    juce::ValueTree reply ("response");

    // No answer at all, or an empty one, is as much a connection error as an answer that is not
    // JSON: "Profile Updated" only for an answer that says something.
    if (answer.trim().isEmpty() || ! JsonToJuceReader::parse (answer, reply)
        || (reply.getNumProperties() == 0 && reply.getNumChildren() == 0))
    {
        showMessageWindow ("connection error");
        sendErrorReport ("ERROR", "connection error trying to upload preset");
        return;
    }

    if (reply.hasProperty ("errorMessage"))
    {
        const auto message = reply.getProperty ("errorMessage").toString();
        showMessageWindow (message);
        sendErrorReport ("ERROR", "connection error " + message);
        return;
    }

    showMessageWindow ("Profile Updated");
}
