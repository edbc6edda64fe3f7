package com.hollowmint.stagekit.jni;

import org.stagekit.lib.HostCalls;

/** The host bridge: the share sheet request, and the library's four native callbacks. */
public class AndroidJNI {
    private static final String PATH = "com/hollowmint/stagekit/jni/AndroidJNI";

    /** Offers the screenshot the game just wrote to its writable directory. */
    public static void SaveImageAndroidJNI(String fileName) { HostCalls.record(PATH, "SaveImageAndroidJNI", fileName); }

    /** The banner takes part of the screen: the game view keeps N + 1 percent of its height. */
    public static native void ScaleMyView(String percentMinusOne);
    public static native void isAdColonyAdAvailable();
    public static native void AdColonyVideoShown();
    public static native void saveShareCallback();
}
