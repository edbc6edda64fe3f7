package org.stagekit.lib;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.net.HttpURLConnection;
import java.net.InetAddress;
import java.net.Proxy;
import java.net.URL;

/**
 * The host's HTTP class: the library hands each GET to get() and is answered once through
 * nativeReply(), from the worker thread that fetched it. Plain HttpURLConnection on a thread of
 * its own, as on a phone; no redirects are followed, the body is read up to the cap given (one
 * byte more tells the library it was cut), a failure is status 0 with an error text.
 */
public class StagekitHttp {
    private static int requests = 0;

    /** How many GETs the library has handed over. */
    public static synchronized int requests() { return requests; }

    public static void get(long ticket, String url, int connectTimeoutMs, int totalTimeoutMs, int maxBodyBytes) {
        Thread worker = new Thread(() -> fetch(ticket, url, connectTimeoutMs, totalTimeoutMs, maxBodyBytes),
                                   "stagekit-http-" + ticket);
        synchronized (StagekitHttp.class) {
            requests++;
        }
        worker.setDaemon(true);
        worker.start();
    }

    static void fetch(long ticket, String url, int connectTimeoutMs, int totalTimeoutMs, int maxBodyBytes) {
        int status = 0;
        byte[] body = new byte[0];
        boolean cut = false;
        String error = "";
        HttpURLConnection c = null;
        try {
            URL u = new URL(url);
            if (!u.getProtocol().equals("http") && !u.getProtocol().equals("https")) {
                throw new IOException("only http and https URLs are fetched");
            }
            boolean loopback = InetAddress.getByName(u.getHost()).isLoopbackAddress();
            c = (HttpURLConnection) (loopback ? u.openConnection(Proxy.NO_PROXY) : u.openConnection());
            c.setInstanceFollowRedirects(false);
            c.setConnectTimeout(connectTimeoutMs);
            // HttpURLConnection has no total time-out: the read time-out bounds each wait.
            c.setReadTimeout(totalTimeoutMs);
            c.setRequestProperty("User-Agent", "bramblewick/1.0");
            status = c.getResponseCode();
            InputStream in = status >= 400 ? c.getErrorStream() : c.getInputStream();
            if (in != null) {
                try (InputStream s = in) {
                    ByteArrayOutputStream out = new ByteArrayOutputStream();
                    byte[] buf = new byte[16384];
                    int n;
                    while ((n = s.read(buf)) > 0) {
                        int room = maxBodyBytes - out.size();
                        if (n > room) {
                            out.write(buf, 0, room);
                            cut = true;
                            break;
                        }
                        out.write(buf, 0, n);
                    }
                    body = out.toByteArray();
                }
            }
        } catch (IOException | RuntimeException e) {
            error = e.getClass().getSimpleName() + ": " + e.getMessage();
            if (status == -1) status = 0;
        } finally {
            if (c != null) c.disconnect();
        }
        nativeReply(ticket, status < 0 ? 0 : status, body, cut, error);
    }

    /** The answer for a ticket, from any thread: status (0 when none was read), the body, whether it was cut. */
    public static native void nativeReply(long ticket, int status, byte[] body, boolean cutAtCap, String error);
}
