// Stand-in for the page's bridge script, used by the build only while WebUI/ has none of its own.
// Inside the plug-in it loads JUCE's web-view module so the native side is reachable.
if (typeof window.__JUCE__ !== "undefined")
    import("./juce/index.js");
