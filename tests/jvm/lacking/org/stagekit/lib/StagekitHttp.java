package org.stagekit.lib;

/** A host HTTP class whose get() throws: each request must fail at once with one log line. */
public class StagekitHttp {
    public static int requests() { return 0; }

    public static void get(long ticket, String url, int connectTimeoutMs, int totalTimeoutMs, int maxBodyBytes) {
        throw new IllegalStateException("no network here");
    }

    public static native void nativeReply(long ticket, int status, byte[] body, boolean cutAtCap, String error);
}
