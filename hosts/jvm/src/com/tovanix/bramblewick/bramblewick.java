package com.tovanix.bramblewick;

import org.stagekit.lib.HostCalls;

/**
 * The host activity as the native library sees it: static methods that return the activity
 * ("obj" requests: promotion buttons and popups, getInstance) and the language call. Promotion
 * and advertising belong to the real application; this host records each request.
 */
public class bramblewick {
    private static final String PATH = "com/tovanix/bramblewick/bramblewick";
    private static final bramblewick instance = new bramblewick();

    private static bramblewick obj(String method) {
        HostCalls.record(PATH, method);
        return instance;
    }

    public static bramblewick getInstance() { return obj("getInstance"); }
    public static bramblewick showMore() { return obj("showMore"); }
    public static bramblewick hideMore() { return obj("hideMore"); }
    public static bramblewick mainScreenTrue() { return obj("mainScreenTrue"); }
    public static bramblewick mainScreenFalse() { return obj("mainScreenFalse"); }

    /** The language of the host's own dialogs, as the decimal text of the game's language code. */
    public static void call_multilang(String code) { HostCalls.record(PATH, "call_multilang", code); }
}
