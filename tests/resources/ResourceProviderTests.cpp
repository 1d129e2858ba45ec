// What the web view gets for a request path: embedded files, MIME types and the development folder.
#include "ResourceProvider.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using vant::getResource;
    using Resource = juce::WebBrowserComponent::Resource;

    // Takes the length from the resource and not from a terminator, so pictures and fonts with
    // null bytes in them are compared whole.
    std::string text (const Resource& resource)
    {
        return { reinterpret_cast<const char*> (resource.data.data()), resource.data.size() };
    }

    // An unknown resource name gives an empty string, so a misspelt name in a test's table fails
    // against any answer that has content.
    std::string embedded (const char* resourceName)
    {
        int size = 0;
        const char* bytes = BinaryData::getNamedResource (resourceName, size);
        return bytes != nullptr ? std::string (bytes, (size_t) size) : std::string();
    }

    // A scratch folder holding a development folder "dev" and files beside it that must stay unreachable.
    struct DevFolderFixture : ::testing::Test
    {
        // The order of these three members matters: each is initialised from the one above it.
        juce::TemporaryFile scratchName;
        juce::File scratch = scratchName.getFile();
        juce::File dev = scratch.getChildFile ("dev");

        void SetUp() override
        {
            // createDirectory makes missing parents too, so this call also brings the scratch
            // folder into being, before the files beside "dev" are written into it.
            ASSERT_TRUE (dev.createDirectory());
            // The files beside "dev" all contain the word OUTSIDE, which the tests search for in
            // answers. One is called style.css, like an embedded file, so that the text tells
            // whether an answer came from the embedded copy or from outside the folder.
            ASSERT_TRUE (scratch.getChildFile ("outside.txt").replaceWithText ("OUTSIDE"));
            ASSERT_TRUE (scratch.getChildFile ("style.css").replaceWithText ("OUTSIDE STYLE"));
            ASSERT_TRUE (scratch.getChildFile ("x.txt").replaceWithText ("OUTSIDE X"));
        }

        // The false keeps the deletion from following symbolic links. One test puts a link to the
        // scratch folder inside "dev", and following it would lead back to the start.
        void TearDown() override { scratch.deleteRecursively (false); }

        // Creates the folders on the way, so tests can name nested paths directly. A failed
        // assertion in here returns from this helper only; the test itself goes on with the
        // failure recorded.
        void write (const juce::String& relativePath, const juce::String& content)
        {
            auto file = dev.getChildFile (relativePath);
            ASSERT_TRUE (file.getParentDirectory().createDirectory());
            // The arguments ask for UTF-8 without a byte order mark and for line breaks left
            // alone, so the file holds the bytes the test later compares.
            ASSERT_TRUE (file.replaceWithText (content, false, false, nullptr));
        }

        // The target must exist before the call, because its kind decides which link function is
        // used. Unlike write(), this does not create the folder the link is placed in.
        void link (const juce::String& relativeLinkPath, const juce::File& target)
        {
            // With an error code the filesystem calls report failure through the assertion below
            // instead of throwing.
            std::error_code error;
            const std::filesystem::path linkPath (dev.getChildFile (relativeLinkPath).getFullPathName().toStdString());
            const std::filesystem::path targetPath (target.getFullPathName().toStdString());

            if (target.isDirectory())
                std::filesystem::create_directory_symlink (targetPath, linkPath, error);
            else
                std::filesystem::create_symlink (targetPath, linkPath, error);

            ASSERT_FALSE (error) << error.message();
        }

        std::optional<Resource> get (const juce::String& requestPath) { return getResource (requestPath, dev); }

        std::string devPath (const juce::String& relativePath) const
        {
            return dev.getChildFile (relativePath).getFullPathName().toStdString();
        }

        // The answers to repeated requests for requestPath made on a thread of their own while two entries
        // of the folder trade places as fast as they can, each swap atomic; no value when the requests were
        // not done within the time allowed (one is stuck).
        std::optional<std::vector<std::string>> requestWhileSwapping (const juce::String& first, const juce::String& second,
                                                                      const juce::String& requestPath)
        {
            // The answers vector belongs to the requesting thread until join() returns, so it
            // needs no lock. The atomic flag is how that thread tells the swapping loop that it
            // has finished.
            constexpr int requests = 3000;
            std::atomic<bool> done { false };
            std::vector<std::string> answers;
            answers.reserve (requests);

            std::thread requester ([&]
            {
                for (int i = 0; i < requests; ++i)
                {
                    const auto answer = get (requestPath);
                    // A missing answer is recorded as text of its own, so the vector has one entry
                    // for each request. The callers add up the bodies they accept and compare with
                    // the size, and this entry makes that sum fall short.
                    answers.push_back (answer ? text (*answer) : "NO ANSWER");
                }
                done = true;
            });

            const auto a = devPath (first), b = devPath (second);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            bool swapped = true;

            // RENAME_EXCHANGE trades the two names in one step, so neither path is ever absent;
            // two plain renames would leave a gap in which a request finds nothing. The loop ends
            // when the requests are done, when a swap fails or when the deadline passes.
            while (! done && swapped && std::chrono::steady_clock::now() < deadline)
                swapped = ::renameat2 (AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;

            // Read before the stuck request is released. After join() the flag is always true, and
            // a request that had hung would look finished.
            const bool finished = done;

            // A request stuck opening a FIFO is let go by a writer that comes and leaves.
            for (const auto& path : { a, b })
                if (const auto fd = ::open (path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                    ::close (fd);

            // The join has to come before either return: destroying a thread object that is still
            // joinable terminates the program.
            requester.join();
            EXPECT_TRUE (swapped) << std::strerror (errno);

            if (! finished)
                return std::nullopt;
            return answers;
        }
    };
}

TEST (MimeTypes, ExtensionsMapCaseInsensitivelyAndUnknownOnesAreOctetStream)
{
    // Besides the known types and their case variants, the table shows that the extension is
    // matched whole: a leading dot or a trailing space makes it unknown.
    const std::pair<const char*, const char*> table[] = {
        { "html", "text/html" }, { "htm", "text/html" }, { "css", "text/css" }, { "js", "text/javascript" },
        { "png", "image/png" }, { "jpg", "image/jpeg" }, { "jpeg", "image/jpeg" }, { "svg", "image/svg+xml" },
        { "ttf", "font/ttf" }, { "woff", "font/woff" }, { "woff2", "font/woff2" }, { "mp4", "video/mp4" },
        { "json", "application/json" },
        { "PNG", "image/png" }, { "Js", "text/javascript" }, { "HTML", "text/html" },
        { "", "application/octet-stream" }, { "txt", "application/octet-stream" }, { "mjs", "application/octet-stream" },
        { ".png", "application/octet-stream" }, { "png ", "application/octet-stream" },
    };

    for (const auto& [extension, mime] : table)
        EXPECT_EQ (vant::mimeTypeForExtension (extension), juce::String (mime)) << "'" << extension << "'";
}

TEST (ResourceProvider, AnswersRequestPathsFromTheEmbeddedFilesByFileName)
{
    struct Case { const char* path; const char* resource; const char* mime; };
    // The embedded lookup uses the last part of the path only, so logo.png is found under any
    // folder, and "/" stands for index.html. The resource names drop hyphens and turn the dot into
    // an underscore: digital-7.ttf is digital7_ttf.
    const Case cases[] = {
        { "/", "index_html", "text/html" },
        { "/index.html", "index_html", "text/html" },
        { "/style.css", "style_css", "text/css" },
        { "/synth.js", "synth_js", "text/javascript" },
        { "/juce-bridge.js", "jucebridge_js", "text/javascript" },
        { "/img/logo.png", "logo_png", "image/png" },
        { "/elsewhere/logo.png", "logo_png", "image/png" },
        { "/juce/index.js", "index_js", "text/javascript" },
        { "/index.js", "index_js", "text/javascript" },
        { "/juce/check_native_interop.js", "check_native_interop_js", "text/javascript" },
        { "/fonts/digital-7.ttf", "digital7_ttf", "font/ttf" },
        { "/img/raster.mp4", "raster_mp4", "video/mp4" },
        { "/img/panel-utility.png", "panelutility_png", "image/png" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        // A default-constructed File means no development folder, which leaves the embedded files
        // as the only source.
        const auto answer = getResource (c.path, juce::File());
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (answer->mimeType, juce::String (c.mime));
        // The comparison sits inside EXPECT_TRUE so that a failure does not print two whole files,
        // some of them binary.
        EXPECT_TRUE (text (*answer) == embedded (c.resource));
    }
}

TEST (ResourceProvider, UnknownPathsGetNoAnswer)
{
    // Names compare case-sensitively, a query is part of the name, a folder or nothing names no file,
    // and a resource name is not a file name.
    for (const char* path : { "/Index.html", "/img/LOGO.png", "/style.css?v=2", "/img/", "", "style.css",
                              "/index_html", "/missing.js", "/img/logo.png/" })
    {
        // The list also covers a path without its leading slash and a known file name followed by
        // a slash.
        EXPECT_FALSE (getResource (path, juce::File()).has_value()) << "'" << path << "'";
    }
}

TEST (ResourceProvider, EachAnswerIsAFreshCopy)
{
    auto first = getResource ("/style.css", juce::File());
    ASSERT_TRUE (first.has_value() && ! first->data.empty());
    // Overwrites a byte of the first answer. If answers shared their storage, the second request
    // below would return the changed byte and differ from the embedded file.
    first->data[0] = std::byte { 0 };

    const auto second = getResource ("/style.css", juce::File());
    ASSERT_TRUE (second.has_value());
    EXPECT_TRUE (text (*second) == embedded ("style_css"));
}

TEST_F (DevFolderFixture, FilesOnDiskReplaceTheirEmbeddedNamesakesAndTheRestStaysEmbedded)
{
    // Four cases on disk: a file at the top, one in a subfolder, one whose upper-case name has no
    // embedded namesake, and an empty one.
    write ("style.css", "body { color: red; }");
    write ("img/knob.png", "KNOB ON DISK");
    write ("LOGO.PNG", "UPPER CASE LOGO");
    write ("img/jack.png", "");

    const auto style = get ("/style.css");
    ASSERT_TRUE (style.has_value());
    EXPECT_EQ (text (*style), "body { color: red; }");
    EXPECT_EQ (style->mimeType, "text/css");

    const auto knob = get ("/img/knob.png");
    ASSERT_TRUE (knob.has_value());
    EXPECT_EQ (text (*knob), "KNOB ON DISK");
    EXPECT_EQ (knob->mimeType, "image/png");

    const auto upper = get ("/LOGO.PNG");
    ASSERT_TRUE (upper.has_value());
    EXPECT_EQ (text (*upper), "UPPER CASE LOGO");
    // The file name is matched with its case, but the MIME type is still found from "PNG".
    EXPECT_EQ (upper->mimeType, "image/png");

    const auto empty = get ("/img/jack.png");
    ASSERT_TRUE (empty.has_value());
    // An empty file on disk is a valid answer of no bytes; it does not bring back the embedded
    // picture.
    EXPECT_TRUE (empty->data.empty());
    EXPECT_EQ (empty->mimeType, "image/png");

    // Folders are part of the path on disk: knob.png at the top of the folder is not there.
    const auto topKnob = get ("/knob.png");
    // There is no knob.png directly in "dev", so the request falls through to the embedded lookup,
    // which ignores folders and finds the picture by its name.
    ASSERT_TRUE (topKnob.has_value());
    EXPECT_TRUE (text (*topKnob) == embedded ("knob_png"));

    // None of these were written to the folder, so its presence must not hide them.
    const std::pair<const char*, const char*> embeddedOnes[] = {
        { "/", "index_html" }, { "/synth.js", "synth_js" }, { "/img/logo.png", "logo_png" }, { "/juce/index.js", "index_js" },
    };

    for (const auto& [path, resource] : embeddedOnes)
    {
        const auto answer = get (path);
        ASSERT_TRUE (answer.has_value()) << path;
        EXPECT_TRUE (text (*answer) == embedded (resource)) << path;
    }
}

TEST_F (DevFolderFixture, ChangedFilesAreServedChangedOnTheNextRequest)
{
    // The same path is asked for three times with the file changed in between. An answer kept from
    // an earlier request would show up as "one" or "two" where something newer is expected, and
    // deleting the file must bring the embedded one back.
    write ("style.css", "one");
    EXPECT_EQ (text (*get ("/style.css")), "one");
    write ("style.css", "two");
    EXPECT_EQ (text (*get ("/style.css")), "two");
    ASSERT_TRUE (dev.getChildFile ("style.css").deleteFile());
    EXPECT_TRUE (text (*get ("/style.css")) == embedded ("style_css"));
}

TEST_F (DevFolderFixture, NonAsciiFileNamesAreServedFromDisk)
{
    // The name is given as UTF-8 bytes and converted with fromUTF8, since juce::String's plain
    // char constructor expects ASCII. The request below carries these characters unescaped; the
    // percent-encoded form has a test of its own.
    const auto name = juce::String::fromUTF8 ("img/sch\xc3\xb6n \xe2\x82\xac.png");
    write (name, "UTF-8 NAME");

    const auto answer = get ("/" + name);
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (text (*answer), "UTF-8 NAME");
    EXPECT_EQ (answer->mimeType, "image/png");
}

TEST_F (DevFolderFixture, AFolderWhereAFileIsNamedFallsBackToTheEmbeddedFile)
{
    // The path exists on disk but is a folder, so there is nothing to read and the embedded script
    // answers.
    ASSERT_TRUE (dev.getChildFile ("synth.js").createDirectory());
    const auto answer = get ("/synth.js");
    ASSERT_TRUE (answer.has_value());
    EXPECT_TRUE (text (*answer) == embedded ("synth_js"));
}

TEST_F (DevFolderFixture, TraversalAttemptsNeverReadOutsideTheFolder)
{
    write ("img/knob.png", "KNOB ON DISK");
    const auto outsideFile = scratch.getChildFile ("outside.txt").getFullPathName();

    // The attempts climb with "..", use backslashes, name a drive, give an absolute path, or hide
    // the dots or the slash behind percent escapes.
    const juce::String attempts[] = {
        "/../outside.txt", "/../style.css", "/img/../../outside.txt", "/img/../../style.css",
        "/./../outside.txt", "/img/..", "/..", "/../dev/../outside.txt",
        "/..\\outside.txt", "/img\\..\\..\\outside.txt", "/C:/x.txt", "/C:\\x.txt", "/c:x.txt",
        "/" + outsideFile, "//" + outsideFile.substring (1), "/%2e%2e/outside.txt", "/..%2Foutside.txt",
        "/img/../../dev/../x.txt", "/" + juce::String ("..") + "/" + "x.txt",
    };

    for (const auto& path : attempts)
    {
        SCOPED_TRACE (path.toStdString());
        const auto answer = get (path);

        // Both no answer and an embedded namesake are acceptable here. Only text from a file
        // beside the folder is a failure, and each of those files contains the word searched for.
        if (answer.has_value())
        {
            const auto body = text (*answer);
            EXPECT_EQ (body.find ("OUTSIDE"), std::string::npos);
        }
    }

    // The fallback still works for such a path: its file name names the embedded style sheet.
    const auto style = get ("/../style.css");
    ASSERT_TRUE (style.has_value());
    EXPECT_TRUE (text (*style) == embedded ("style_css"));
}

TEST_F (DevFolderFixture, LinksArePermittedOnlyWhenTheirTargetLiesInsideTheFolder)
{
    // Written first because link() looks at its target to choose the kind of link, and two of the
    // links below point at this file and its folder.
    write ("real/inner.css", "INNER");
    link ("style.css", scratch.getChildFile ("style.css"));      // file link out of the folder
    link ("out", scratch);                                      // folder link out of the folder
    link ("alias.css", dev.getChildFile ("real/inner.css"));    // link within the folder
    link ("realdir", dev.getChildFile ("real"));                // folder link within the folder

    const auto style = get ("/style.css");
    ASSERT_TRUE (style.has_value());
    // The link leads to "OUTSIDE STYLE", so it is passed over as if it were absent and the
    // embedded style sheet answers.
    EXPECT_TRUE (text (*style) == embedded ("style_css"));

    // Through the same outward folder link, outside.txt gets no answer because nothing embedded
    // has that name, while style.css below falls back to its embedded namesake.
    EXPECT_FALSE (get ("/out/outside.txt").has_value());
    const auto viaFolderLink = get ("/out/style.css");
    ASSERT_TRUE (viaFolderLink.has_value());
    EXPECT_TRUE (text (*viaFolderLink) == embedded ("style_css"));

    const auto alias = get ("/alias.css");
    ASSERT_TRUE (alias.has_value());
    EXPECT_EQ (text (*alias), "INNER");
    EXPECT_EQ (alias->mimeType, "text/css");

    const auto viaInnerFolder = get ("/realdir/inner.css");
    ASSERT_TRUE (viaInnerFolder.has_value());
    EXPECT_EQ (text (*viaInnerFolder), "INNER");
}

TEST_F (DevFolderFixture, TheFolderItselfMayBeALink)
{
    write ("style.css", "VIA LINKED FOLDER");
    const auto linked = scratch.getChildFile ("linked-dev");
    std::error_code error;
    std::filesystem::create_directory_symlink (dev.getFullPathName().toStdString(), linked.getFullPathName().toStdString(), error);
    ASSERT_FALSE (error);

    // The rule about links applies to what lies below the folder, not to the folder itself: the
    // path passed in is a link, and the file behind it is still served.
    const auto answer = getResource ("/style.css", linked);
    ASSERT_TRUE (answer.has_value());
    EXPECT_EQ (text (*answer), "VIA LINKED FOLDER");
}

TEST_F (DevFolderFixture, AMissingFolderMeansEmbeddedFilesOnly)
{
    // A folder that does not exist is no error; the request is answered as if no folder had been
    // given.
    const auto answer = getResource ("/style.css", scratch.getChildFile ("no-such-folder"));
    ASSERT_TRUE (answer.has_value());
    EXPECT_TRUE (text (*answer) == embedded ("style_css"));
}

// The folder is checked, then opened: an entry swapped for a link in between must not carry the read
// outside, and a file swapped for a FIFO must not leave the request waiting for a writer.
TEST_F (DevFolderFixture, EntriesSwappedWhileServedNeverReadOutsideNorBlock)
{
    const auto outsideImages = scratch.getChildFile ("outside-img");
    ASSERT_TRUE (outsideImages.createDirectory());
    ASSERT_TRUE (outsideImages.getChildFile ("knob.png").replaceWithText ("OUTSIDE KNOB"));
    write ("img/knob.png", "INSIDE KNOB");
    // This link trades places with the real "img" folder, so "/img/knob.png" leads by turns to the
    // inside and the outside picture. Their texts differ, which shows which one was read.
    link ("img-swap", outsideImages);

    const auto knobs = requestWhileSwapping ("img", "img-swap", "/img/knob.png");
    ASSERT_TRUE (knobs.has_value()) << "a request got stuck";
    EXPECT_EQ (std::count (knobs->begin(), knobs->end(), "OUTSIDE KNOB"), 0);
    // Each answer must be one of the two allowed bodies in full. A missing, partial or foreign one
    // makes the sum smaller than the number of requests.
    EXPECT_EQ (std::count (knobs->begin(), knobs->end(), "INSIDE KNOB") + std::count (knobs->begin(), knobs->end(), embedded ("knob_png")),
               (std::ptrdiff_t) knobs->size());
    // Without this check the test would also pass if every answer were the embedded picture and
    // the folder were never read.
    EXPECT_GT (std::count (knobs->begin(), knobs->end(), "INSIDE KNOB"), 0) << "served from disk while the folder was in place";

    write ("style.css", "INSIDE STYLE");
    // Opening a FIFO for reading normally waits until a writer opens it, so a request that opens
    // whatever now bears the name could hang. requestWhileSwapping() then returns no value.
    ASSERT_EQ (::mkfifo (devPath ("style-swap").c_str(), 0600), 0);

    const auto styles = requestWhileSwapping ("style.css", "style-swap", "/style.css");
    ASSERT_TRUE (styles.has_value()) << "a request waited on the FIFO";
    // While the FIFO holds the name, the embedded style sheet has to answer; an empty body read
    // from the FIFO would match neither count.
    EXPECT_EQ (std::count (styles->begin(), styles->end(), "INSIDE STYLE") + std::count (styles->begin(), styles->end(), embedded ("style_css")),
               (std::ptrdiff_t) styles->size());
}

// The web view asks for percent-encoded paths ("/caf%C3%A9.txt"): they name the file once decoded.
TEST_F (DevFolderFixture, PercentEncodedPathsNameTheFileTheyDecodeToOnce)
{
    struct Case { const char* fileOnDisk; const char* requestPath; };
    // The left column is the name on disk, the right one the request. In "/half%4.txt" the
    // character after the 4 is a dot, not a hex digit, so the percent sign stays as it is, and so
    // does one at the very end.
    const Case cases[] = {
        { "caf\xc3\xa9.txt",                "/caf%C3%A9.txt" },
        { "caf\xc3\xa9.txt",                "/caf%c3%a9.txt" },
        { "my file.txt",                    "/my%20file.txt" },
        { "img/sch\xc3\xb6n \xe2\x82\xac.png", "/img/sch%C3%B6n%20%E2%82%AC.png" },
        { "100%.txt",                       "/100%25.txt" },
        { "a%20b.txt",                      "/a%2520b.txt" },      // decoded once: "%25" gives "%", no more
        { "plain.txt",                      "/pl%61in.txt" },
        { "c++.txt",                        "/c++.txt" },          // a "+" is a plus in a path
        { "100%.txt",                       "/100%.txt" },         // a "%" without two hex digits is itself
        { "%zz.txt",                        "/%zz.txt" },
        { "half%4.txt",                     "/half%4.txt" },
        { "trail%",                         "/trail%" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requestPath);
        const auto name = juce::String::fromUTF8 (c.fileOnDisk);
        // The body includes the file's own name, so an answer taken from another file would not
        // match.
        write (name, "ON DISK " + name);

        const auto answer = get (c.requestPath);
        ASSERT_TRUE (answer.has_value());
        EXPECT_EQ (juce::String::fromUTF8 (text (*answer).c_str()), "ON DISK " + name);
        // Removed after each round because several rows share a name; each answer then comes from
        // the file its own round wrote.
        ASSERT_TRUE (dev.getChildFile (name).deleteFile());
    }

    // Only once: a request for "a%2520b.txt" never reaches a file "a b.txt".
    write ("a b.txt", "TWICE DECODED");
    // One decoding gives "a%20b.txt", which the loop has already deleted, so there is no answer. A
    // second decoding would give "a b.txt" and return the text just written.
    EXPECT_FALSE (get ("/a%2520b.txt").has_value());
}

// Decoding happens before the containment check, so an escape never carries a request further than the
// same text written out would; and an escape that cannot stand for a step's text is refused.
TEST_F (DevFolderFixture, EscapesThatHideASlashANullAClimbOrBrokenTextAreRefused)
{
    write ("img/knob.png", "KNOB ON DISK");
    write ("style.css", "STYLE ON DISK");
    // These files bear the undecoded escape text as their real names. They catch a request that is
    // refused in its decoded form but then looked up on disk as it was written.
    for (const char* literalName : { "img%2Fknob.png", "%C3.txt", "%FF.txt" })
        write (literalName, "LITERAL NAME");

    // The escapes stand for a slash, a null, dots, a backslash and a colon. The last three
    // requests decode to bytes that are not valid UTF-8: a lead byte with nothing after it, a byte
    // UTF-8 never uses, and an overlong form of the dot.
    const char* refused[] = {
        "/img%2Fknob.png", "/img%2fknob.png", "/style.css%00", "/%00style.css",
        "/%2e%2e/outside.txt", "/%2E%2E/style.css", "/img/%2e%2e/%2e%2e/outside.txt", "/..%2Foutside.txt",
        "/%2e/style.css", "/img%5C..%5C..%5Coutside.txt", "/C%3A/x.txt", "/%2Foutside.txt",
        "/%C3.txt", "/%FF.txt", "/%C0%AE%C0%AE/outside.txt",
    };

    for (const char* path : refused)
    {
        SCOPED_TRACE (path);
        const auto answer = get (path);
        if (! answer.has_value())
            continue;

        // Only an embedded namesake may answer: nothing from the folder, nothing from outside it.
        const auto body = text (*answer);
        EXPECT_EQ (body.find ("OUTSIDE"), std::string::npos);
        // This marker covers both ordinary files written above, so reaching a file inside the
        // folder through such an escape also counts as a failure.
        EXPECT_EQ (body.find ("ON DISK"), std::string::npos);
        EXPECT_EQ (body.find ("LITERAL NAME"), std::string::npos);
    }

    // The folder has a style.css of its own here, so this also shows that a refused path does not
    // fall back to the disk file of the same name, only to the embedded one.
    const auto style = get ("/%2E%2E/style.css");
    ASSERT_TRUE (style.has_value());
    EXPECT_TRUE (text (*style) == embedded ("style_css"));
}

TEST_F (DevFolderFixture, FilesLargerThanTheBoundAreNotReadFromTheFolder)
{
    // Sets a file's length without writing its content; the bytes read back as zeros. The lambda
    // returns nothing because ASSERT_GE leaves it with a plain return, which also skips the calls
    // that need an open descriptor.
    const auto sized = [this] (const char* name, std::int64_t size)
    {
        const auto path = devPath (name);
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE (fd, 0);
        EXPECT_EQ (::ftruncate (fd, (off_t) size), 0);
        ::close (fd);
    };

    // The bound is inclusive: a file of exactly that size is served and one byte more is too many.
    // The third file is also too large but has an embedded namesake, so it shows the fallback
    // where over-bound.bin gets no answer.
    sized ("at-bound.bin", vant::maxDevFolderFileBytes);
    sized ("over-bound.bin", vant::maxDevFolderFileBytes + 1);
    sized ("style.css", vant::maxDevFolderFileBytes + 1);

    const auto atBound = get ("/at-bound.bin");
    ASSERT_TRUE (atBound.has_value());
    // The full length shows that a file at the bound is not cut short.
    EXPECT_EQ ((std::int64_t) atBound->data.size(), vant::maxDevFolderFileBytes);

    EXPECT_FALSE (get ("/over-bound.bin").has_value());

    const auto style = get ("/style.css");
    ASSERT_TRUE (style.has_value());
    EXPECT_TRUE (text (*style) == embedded ("style_css"));
}

TEST (ResourceProvider, EveryEmbeddedFileIsFarBelowTheDevelopmentFolderBound)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        int size = 0;
        ASSERT_NE (BinaryData::getNamedResource (BinaryData::namedResourceList[i], size), nullptr);
        // Doubling the size asks for each embedded file to be under half the bound, so a copy in
        // the development folder can grow to twice its size and still be served. The cast comes
        // before the multiplication, which therefore cannot overflow an int. The two BinaryData
        // lists share their index, so the message names the right file.
        EXPECT_LT ((std::int64_t) size * 2, vant::maxDevFolderFileBytes) << BinaryData::originalFilenames[i];
    }
}
