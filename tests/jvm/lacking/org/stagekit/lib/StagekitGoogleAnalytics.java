package org.stagekit.lib;

/** A host analytics class without setCustomDimension: the forwarded call must be skipped and logged. */
public class StagekitGoogleAnalytics {
    private static final String PATH = "org/stagekit/lib/StagekitGoogleAnalytics";

    public static void setTrackUncaughtExceptions(boolean on) { HostCalls.record(PATH, "setTrackUncaughtExceptions", on); }
    public static void setDispatchInterval(int seconds) { HostCalls.record(PATH, "setDispatchInterval", seconds); }
    public static void setTrackerWithTrackingId(String id) { HostCalls.record(PATH, "setTrackerWithTrackingId", id); }
    public static void sendScreen(String name) { HostCalls.record(PATH, "sendScreen", name); }
    public static void sendEvent(String category, String action, String label, int value) {
        HostCalls.record(PATH, "sendEvent", category, action, label, value);
    }

    public static native void setTrackUncaughtExceptionsJni(boolean on);
    public static native void setDispatchIntervalJni(int seconds);
    public static native void setTrackerWithTrackingIdJni(String id);
    public static native void sendScreenJni(String name);
    public static native void sendEventJni(String category, String action, String label, int value);
    public static native void setCustomDimensionJni(int index, String value);
}
