import com.hollowmint.stagekit.jni.AndroidJNI;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import org.stagekit.lib.HostCalls;
import org.stagekit.lib.StagekitGoogleAnalytics;
import org.stagekit.lib.StagekitLog;
import org.stagekit.lib.StagekitRenderer;

/**
 * The library's contract with its Java host, on a real JVM: loads libbramblewick.so, starts the
 * game through the renderer initialisation with a GL context current (the test host's GL view),
 * runs frames on a virtual clock (1/60 s each), and checks what reaches the host classes and
 * what each exported callback does. The library's trace and log lines come back through the file
 * named by SK_TRACE_FILE; the key-value store is read from the writable directory.
 *
 * Usage: ContractTest full | lacking   ("lacking" runs with host classes that miss methods).
 * Exits 0 when every check passed, 1 otherwise.
 */
public class ContractTest {
    static final String ACTIVITY = "com/tovanix/bramblewick/bramblewick";
    static final String BRIDGE = "com/hollowmint/stagekit/jni/AndroidJNI";
    static final String ANALYTICS = "org/stagekit/lib/StagekitGoogleAnalytics";
    static int failures = 0;
    static Path traceFile;
    static Path storeFile;

    public static void main(String[] args) throws Exception {
        boolean lacking = args.length > 0 && args[0].equals("lacking");
        traceFile = Paths.get(System.getenv("SK_TRACE_FILE"));
        storeFile = Paths.get(System.getenv("XDG_DATA_HOME"), "bramblewick", "store.txt");
        Files.deleteIfExists(storeFile);

        JvmTestKit.openView(1280, 800);
        StagekitRenderer.loadLibrary();
        StagekitRenderer renderer = new StagekitRenderer();

        // Launch, splash (0.5 s) and title screen; the title asks for the promotion button 1.0 s in.
        StagekitRenderer.nativeInit(1280, 800);
        check("language sent at launch", HostCalls.snapshot().contains(ACTIVITY + ".call_multilang(\"13\")"));
        frames(120);
        List<String> launch = HostCalls.snapshot();
        List<String> expected = new ArrayList<>(List.of(
            ACTIVITY + ".call_multilang(\"13\")",
            ACTIVITY + ".hideMore()", ACTIVITY + ".mainScreenFalse()",   // splash
            ACTIVITY + ".mainScreenFalse()"));                          // title screen, when created
        if (!lacking) expected.add(ACTIVITY + ".showMore()");           // title screen, 1.0 s in
        expected.add(ACTIVITY + ".mainScreenTrue()");
        check("launch, splash and title requests in order: " + launch, launch.equals(expected));
        check("title screen reached", traceHas("scene Main_Screen"));
        if (lacking) {
            check("missing method skipped and logged",
                  logged("[jni] static method " + ACTIVITY + ".showMore()L" + ACTIVITY + "; not found"));
        }

        // Back key on the title screen (enabled after 3 s): the host's getInstance.
        frames(200);
        HostCalls.clear();
        check("back key taken", StagekitRenderer.nativeKeyDown(4));
        check("other keys left to the host", !StagekitRenderer.nativeKeyDown(24));
        frames(2);
        check("back key reaches getInstance: " + HostCalls.snapshot(),
              HostCalls.snapshot().contains(ACTIVITY + ".getInstance()"));

        // Play: the title's play button (design 845, 673 on a 1280 x 800 surface) leads to the level
        // screen, which asks for the full-screen ad (the engine's activity class) 0.5 s after it is
        // made and for the promotion button 0.8 s after.
        HostCalls.clear();
        float px = 845 * 1280 / 1024f, py = (768 - 673) * 800 / 768f;
        StagekitRenderer.nativeTouchesBegin(0, px, py);
        frames(3);
        StagekitRenderer.nativeTouchesEnd(0, px, py);
        frames(150);
        check("level screen reached", traceHas("scene Level_screen"));
        List<String> play = HostCalls.snapshot();
        List<String> playExpected = new ArrayList<>(List.of(
            ACTIVITY + ".hideMore()", ACTIVITY + ".mainScreenFalse()",
            "org/stagekit/lib/StagekitActivity.showInterstitialAd()"));
        if (!lacking) playExpected.add(ACTIVITY + ".showMore()");
        check("play and level screen requests in order: " + play, play.equals(playExpected));

        // View scale from another thread: queued until the engine thread's next frame.
        Thread ui = new Thread(() -> AndroidJNI.ScaleMyView("49"));
        ui.start();
        ui.join();
        check("callback from another thread not run before the next frame", !logged("49 View Scale"));
        frames(1);
        check("queued view scale applied on the next frame", logged("49 View Scale"));
        AndroidJNI.ScaleMyView("abc");
        check("view scale without digits reads 0", logged("0 View Scale"));
        AndroidJNI.ScaleMyView("99999999999999999999");
        check("huge view scale clamps", logged("2147483647 View Scale"));

        // Rewarded video: notice shown, flag persisted and flushed.
        AndroidJNI.isAdColonyAdAvailable();
        check("ad available notice", logged("[messagebox] AdColony ad Available: AdColony ad Available"));
        check("ad available stored", storeHas("bool isAdColonyAdAvailable=1"));
        AndroidJNI.AdColonyVideoShown();
        check("video shown notice", logged("[messagebox] AdColony Video Compelte: AdColony Video Compelte"));
        check("video shown stored", storeHas("bool isAdColonyAdAvailable=0"));
        AndroidJNI.saveShareCallback();
        check("share done logged", logged("Sharing Done"));

        // Analytics forwarding: the native hands each call back to the host class.
        HostCalls.clear();
        StagekitGoogleAnalytics.setTrackUncaughtExceptionsJni(true);
        StagekitGoogleAnalytics.setDispatchIntervalJni(20);
        StagekitGoogleAnalytics.setTrackerWithTrackingIdJni("UA-1-2");
        StagekitGoogleAnalytics.sendScreenJni("BRWK_MAIN_SCREEN");
        StagekitGoogleAnalytics.sendEventJni("c", "a", "l", 7);
        StagekitGoogleAnalytics.setCustomDimensionJni(2, "v");
        List<String> forwarded = new ArrayList<>(List.of(
            ANALYTICS + ".setTrackUncaughtExceptions(true)", ANALYTICS + ".setDispatchInterval(20)",
            ANALYTICS + ".setTrackerWithTrackingId(\"UA-1-2\")", ANALYTICS + ".sendScreen(\"BRWK_MAIN_SCREEN\")",
            ANALYTICS + ".sendEvent(\"c\",\"a\",\"l\",7)"));
        if (!lacking) forwarded.add(ANALYTICS + ".setCustomDimension(2,\"v\")");
        check("analytics calls forwarded: " + HostCalls.snapshot(), HostCalls.snapshot().equals(forwarded));
        if (lacking) {
            check("missing analytics method logged",
                  logged("[GoogleAnalyticsJni] Failed to find static method of setCustomDimension"));
        }

        // Background and foreground, then the GL context re-created: no second launch.
        HostCalls.clear();
        StagekitRenderer.nativeOnPause();
        frames(5);
        TestGL.destroy();
        StagekitRenderer.nativeOnResume();
        JvmTestKit.openView(1280, 800);
        renderer.onSurfaceCreated(1280, 800);
        renderer.onSurfaceChanged(1280, 800);
        frames(5);
        check("context re-creation posts the foreground event", traceHas("notify name=\"event_come_to_foreground\""));
        check("no second launch", !HostCalls.snapshot().contains(ACTIVITY + ".call_multilang(\"13\")"));
        // The title screen's analytics hit is built; the shipped settings send nothing.
        check("title screen view built", traceHas("analytics.hit screen=\"BRWK_MAIN_SCREEN\""));
        check("nothing sent off the machine", !traceHas("http.get"));

        // Text crosses as real UTF-8 both ways: an emoji goes to the host and back unchanged, and
        // the trace stays valid UTF-8.
        HostCalls.clear();
        String panda = "\u00e9cran \uD83D\uDC3C";
        StagekitGoogleAnalytics.sendScreenJni(panda);
        check("emoji forwarded unchanged: " + HostCalls.snapshot(),
              HostCalls.snapshot().equals(List.of(ANALYTICS + ".sendScreen(\"" + panda + "\")")));
        byte[] bytes = Files.readAllBytes(traceFile);
        boolean valid = true;
        try {
            java.nio.charset.StandardCharsets.UTF_8.newDecoder().decode(java.nio.ByteBuffer.wrap(bytes));
        } catch (java.nio.charset.CharacterCodingException e) {
            valid = false;
        }
        check("trace is valid UTF-8 with the emoji in it", valid && traceHas("host.call", "args=[\"" + panda + "\"]"));

        // Every trace line has its time; log lines are quoted.
        boolean formed = true;
        for (String line : Files.readAllLines(traceFile))
            formed &= line.matches("[0-9]+\\.[0-9]{3} [a-z.]+( .*)?") && (!line.matches("[0-9.]+ log .*") || line.matches("[0-9.]+ log \".*\""));
        check("every trace line is <seconds> <kind> <fields>, log lines quoted", formed);

        // Logs through the host: the same lines as the trace, in order, with their tags apart.
        List<String> traced = new ArrayList<>();
        for (String line : Files.readAllLines(traceFile)) {
            String[] p = line.split(" ", 3);
            if (p[1].equals("log")) traced.add(unquote(p[2]));
        }
        List<String> hostLines = new ArrayList<>();
        for (String l : StagekitLog.lines()) {
            String[] p = l.split(" ", 3);
            hostLines.add(p[1].equals("game") ? p[2] : "[" + p[1] + "] " + p[2]);
        }
        if (lacking) {
            check("a throwing host log sink is switched off with one line",
                  logged("[jni] org/stagekit/lib/StagekitLog.write threw an exception: host log sink off")
                  && StagekitLog.lines().size() == 2);
            check("missing playEffect: the effect is lost with a log line",
                  logged("[jni] static method org/stagekit/lib/StagekitSound.playEffect(Ljava/lang/String;Z)I not found")
                  && !traceHas("sound.play"));
            check("throwing setMusicVolume: cleared and logged", logged("[jni] org/stagekit/lib/StagekitSound.setMusicVolume threw an exception")
                  && org.stagekit.lib.StagekitSound.calls().contains("pauseMusic()"));
        } else {
            check("host log got every line in order (" + hostLines.size() + " lines)" + SoundReplayTest.firstDifference(traced, hostLines),
                  hostLines.size() > 5 && hostLines.equals(traced));
            check("lines carry their level and tag", StagekitLog.lines().contains("3 game 49 View Scale")
                  && StagekitLog.lines().stream().anyMatch(l -> l.startsWith("3 messagebox ")));
        }

        failures += JvmTestKit.failures;
        System.out.println(failures == 0 ? "contract: all checks passed" : "contract: " + failures + " check(s) failed");
        System.exit(failures == 0 ? 0 : 1);
    }

    static void frames(int n) {
        for (int i = 0; i < n; i++) StagekitRenderer.nativeRender(1.0f / 60);
    }

    static void check(String what, boolean ok) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    static boolean traceHas(String... parts) {
        try {
            for (String line : Files.readAllLines(traceFile)) {
                boolean all = true;
                for (String p : parts) all &= line.contains(p);
                if (all) return true;
            }
        } catch (IOException e) {
            System.out.println("cannot read " + traceFile + ": " + e);
        }
        return false;
    }

    /** The trace has the log line `text`, as the trace format writes it: <seconds> log "<text>". */
    static boolean logged(String text) {
        String quoted = " log \"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
        try {
            for (String line : Files.readAllLines(traceFile)) {
                int space = line.indexOf(' ');
                if (space > 0 && line.substring(space).equals(quoted)) return true;
            }
        } catch (IOException e) {
            System.out.println("cannot read " + traceFile + ": " + e);
        }
        return false;
    }

    /** A trace field's text: the quotes off, \\" \\\\ and \\n read back. */
    static String unquote(String quoted) {
        StringBuilder b = new StringBuilder();
        for (int i = 1; i < quoted.length() - 1; i++) {
            char c = quoted.charAt(i);
            if (c == '\\' && i + 1 < quoted.length() - 1) {
                char d = quoted.charAt(++i);
                b.append(d == 'n' ? '\n' : d);
            } else {
                b.append(c);
            }
        }
        return b.toString();
    }

    static boolean storeHas(String record) {
        try {
            // A record line ends in its own check: " " and 8 hex digits.
            return Files.exists(storeFile)
                && Files.readAllLines(storeFile).stream().anyMatch(l -> l.matches(java.util.regex.Pattern.quote(record) + " [0-9a-f]{8}"));
        } catch (IOException e) {
            return false;
        }
    }
}
