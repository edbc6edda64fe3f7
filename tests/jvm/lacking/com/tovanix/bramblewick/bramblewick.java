package com.tovanix.bramblewick;

import org.stagekit.lib.HostCalls;

/** A host activity without the promotion button ("showMore"): the library must skip that request. */
public class bramblewick {
    private static final String PATH = "com/tovanix/bramblewick/bramblewick";
    private static final bramblewick instance = new bramblewick();

    private static bramblewick obj(String method) {
        HostCalls.record(PATH, method);
        return instance;
    }

    public static bramblewick getInstance() { return obj("getInstance"); }
    public static bramblewick hideMore() { return obj("hideMore"); }
    public static bramblewick mainScreenTrue() { return obj("mainScreenTrue"); }
    public static bramblewick mainScreenFalse() { return obj("mainScreenFalse"); }
    public static void call_multilang(String code) { HostCalls.record(PATH, "call_multilang", code); }
}
