import com.sun.net.httpserver.HttpServer;
import java.io.IOException;
import java.io.OutputStream;
import java.net.InetSocketAddress;
import java.nio.charset.StandardCharsets;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import org.stagekit.lib.StagekitHttp;
import org.stagekit.lib.StagekitLog;
import org.stagekit.lib.StagekitRenderer;

/**
 * HTTP through the host: the analytics hits leave through the host's HTTP class and reach a
 * loopback server this test runs; the replies come back on the host's worker threads and reach
 * the game on the engine thread (here: main).
 *
 * Usage: HttpHostTest full|empty|lacking RESOURCES ASSETS
 *   full     one hit per screen view, fields in order; a slow server stalls no frame; a huge
 *            reply is cut at the library's cap; a reply for no request is dropped
 *   empty    with an empty collection address no request is made at all
 *   lacking  a host whose get() throws: the hit fails at once with a log line, nothing is sent
 * ASSETS names a folder this test fills (the resources, with its own settings.json); the host's
 * asset reader gives it to the library.
 */
public class HttpHostTest extends JvmTestKit {
    static final List<String> hits = Collections.synchronizedList(new ArrayList<>());
    static volatile String reply = "ok";
    static volatile CountDownLatch release = new CountDownLatch(0);
    static final int CAP = 1 << 20;  // the HTTP client's body cap

    public static void main(String[] args) throws Exception {
        String mode = args[0];
        HttpServer server = HttpServer.create(new InetSocketAddress("127.0.0.1", 0), 0);
        server.setExecutor(java.util.concurrent.Executors.newCachedThreadPool());
        server.createContext("/", exchange -> {
            hits.add(exchange.getRequestURI().getRawPath() + "?" + exchange.getRequestURI().getRawQuery());
            try {
                release.await();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
            byte[] body = reply.equals("huge") ? new byte[3 * CAP] : "ok".getBytes(StandardCharsets.UTF_8);
            exchange.sendResponseHeaders(200, body.length);
            try (OutputStream out = exchange.getResponseBody()) {
                out.write(body);
            } catch (IOException e) {
                // the library's host stopped reading at the cap
            }
        });
        server.start();
        String address = mode.equals("empty") ? "" : "http://127.0.0.1:" + server.getAddress().getPort();
        prepareAssets(Paths.get(args[1]), Paths.get(args[2]), address);
        System.setProperty("stagekit.assets", args[2]);

        openView(1280, 800);
        StagekitRenderer.loadLibrary();
        StagekitRenderer.nativeInit(1280, 800);
        frames(120);
        switch (mode) {
            case "full" -> full();
            case "empty" -> empty();
            default -> lacking();
        }
        server.stop(0);
        finish("http " + mode);
    }

    static void full() throws Exception {
        check("title screen's hit reached the server", waitFor(() -> hits.size() == 1));
        check("its reply reached the game", framesUntil(() -> completed() == 1));
        List<String> fields = names(hits.get(0));
        check("hit is /collect with its fifteen fields in order: " + fields,
              hits.get(0).startsWith("/collect?") && fields.equals(List.of("v", "ul", "t", "sr", "an", "a", "tid", "aid", "cid",
                                                                           "_u", "av", "_v", "cd", "qt", "z")));
        check("hit's values: " + hits.get(0),
              hits.get(0).equals("/collect?v=1&ul=en-us&t=appview&sr=1280x800&an=Bramblewick&a=448166238&tid=UA-00000000-1"
                                 + "&aid=com.tovanix.bramblewick&cid=BramblewickUA-00000000-1&_u=.sB&av=1.0.0&_v=ma1b3"
                                 + "&cd=BRWK_MAIN_SCREEN&qt=2500&z=185"));
        check("reply logged on the engine thread, not the host's worker", logThread("POST test1 completed").equals("main"));
        check("the game read the status", StagekitLog.lines().contains("3 game Success. Thank You"));

        // A server that holds its reply: the frames go on, the level screen comes, then the reply.
        release = new CountDownLatch(1);
        frames(200);  // the title's play button is enabled by now
        float px = 845 * 1280 / 1024f, py = (768 - 673) * 800 / 768f;
        StagekitRenderer.nativeTouchesBegin(0, px, py);
        frames(3);
        StagekitRenderer.nativeTouchesEnd(0, px, py);
        frames(150);
        check("level screen shown while the server holds its reply", !traceOf(trace(), "scene").isEmpty()
              && traceOf(trace(), "scene").get(traceOf(trace(), "scene").size() - 1).equals("scene Level_screen"));
        check("level screen's hit is at the server", waitFor(() -> hits.size() == 2) && hits.get(1).contains("cd=BRWK_level_screen"));
        check("its reply has not reached the game yet", completed() == 1);
        release.countDown();
        check("the held reply arrives once released", framesUntil(() -> completed() == 2));

        // A reply larger than the cap: the host stops reading there, the game gets a failure.
        reply = "huge";
        frames(300);  // the level screen takes the back key after a while
        StagekitRenderer.nativeKeyDown(4);
        check("back to the title: its hit is at the server", framesUntil(() -> hits.size() == 3) && hits.get(2).contains("cd=BRWK_MAIN_SCREEN"));
        check("the huge reply reaches the game", framesUntil(() -> completed() == 3));
        check("cut at the cap and failed", StagekitLog.lines().contains("3 game error buffer: response body larger than " + CAP + " bytes"));

        check("one hit per screen view, each sent: " + traceOf(trace(), "analytics.hit").size(),
              traceOf(trace(), "analytics.hit").size() == 3 && traceOf(trace(), "http.get").size() == 3
              && traceOf(trace(), "analytics.hit").stream().allMatch(l -> l.endsWith("sent=1")));

        // A reply for nothing in flight, from another thread: dropped with a log line.
        Thread t = new Thread(() -> StagekitHttp.nativeReply(987654321L, 200, new byte[] {1, 2}, false, ""));
        t.start();
        t.join();
        frames(2);
        check("a reply for no request is dropped and logged",
              StagekitLog.lines().contains("3 http reply for request 987654321, which is not in flight: dropped"));
        check("no more replies than requests", completed() == 3);
    }

    static void empty() throws Exception {
        frames(200);
        float px = 845 * 1280 / 1024f, py = (768 - 673) * 800 / 768f;
        StagekitRenderer.nativeTouchesBegin(0, px, py);
        frames(3);
        StagekitRenderer.nativeTouchesEnd(0, px, py);
        frames(150);
        List<String> built = traceOf(trace(), "analytics.hit");
        check("title and level screen hits built, not sent: " + built,
              built.size() == 2 && built.stream().allMatch(l -> l.endsWith("sent=0")));
        Thread.sleep(200);
        check("no request handed to the host", StagekitHttp.requests() == 0 && traceOf(trace(), "http.get").isEmpty());
        check("nothing reached the server", hits.isEmpty());
    }

    // (The host log sink here throws too and is off: the trace has the lines.)
    static void lacking() throws Exception {
        check("a throwing host is logged", framesUntil(() -> traceLogged("[jni] org/stagekit/lib/StagekitHttp.get threw an exception")));
        check("the hit fails at once", framesUntil(() -> traceLogged("POST test1 completed"))
              && traceLogged("error buffer: the host cannot fetch URLs"));
        check("nothing reached the server", hits.isEmpty());
    }

    // --- helpers -------------------------------------------------------------------------------

    /** The resources with a settings.json of this test's: links to every file but that one. */
    static void prepareAssets(Path resources, Path dir, String address) throws IOException {
        Files.createDirectories(dir);
        try (DirectoryStream<Path> entries = Files.newDirectoryStream(resources)) {
            for (Path p : entries) {
                Path link = dir.resolve(p.getFileName().toString());
                if (p.getFileName().toString().equals("settings.json") || Files.exists(link, java.nio.file.LinkOption.NOFOLLOW_LINKS)) continue;
                Files.createSymbolicLink(link, p.toAbsolutePath());
            }
        }
        Files.writeString(dir.resolve("settings.json"),
                          "{\"analytics\": {\"trackingId\": \"UA-00000000-1\", \"displayName\": \"Bramblewick\", "
                          + "\"collectionAddress\": \"" + address + "\"}}\n");
    }

    static List<String> names(String target) {
        List<String> out = new ArrayList<>();
        for (String pair : target.substring(target.indexOf('?') + 1).split("&")) out.add(pair.substring(0, pair.indexOf('=')));
        return out;
    }

    static long completed() {
        return StagekitLog.lines().stream().filter(l -> l.equals("3 game POST test1 completed")).count();
    }

    static String logThread(String text) {
        List<String> lines = StagekitLog.lines(), threads = StagekitLog.threads();
        for (int i = 0; i < lines.size(); i++)
            if (lines.get(i).endsWith(" " + text)) return threads.get(i);
        return "(no such line)";
    }

    interface Condition { boolean holds(); }

    /** Waits (up to 10 s of real time) without running frames. */
    static boolean waitFor(Condition c) throws InterruptedException {
        for (int i = 0; i < 1000 && !c.holds(); i++) Thread.sleep(10);
        return c.holds();
    }

    /** Runs frames until the condition holds (up to 10 s of real time). */
    static boolean framesUntil(Condition c) throws InterruptedException {
        for (int i = 0; i < 1000 && !c.holds(); i++) {
            frames(1);
            Thread.sleep(10);
        }
        return c.holds();
    }
}
