import com.hollowmint.stagekit.jni.AndroidJNI;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import org.stagekit.lib.StagekitRenderer;

/**
 * What the JVM tests share: checks that count failures, frames on the virtual clock (1/60 s),
 * the library's trace file (SK_TRACE_FILE), and a replay player that hands a replay script's
 * events to the library exactly as the desktop runner does (each event at the first frame
 * boundary at or after its time, taps 0.05 s long, a drag's moves every 1/60 s).
 */
public class JvmTestKit {
    static final double STEP = 1.0 / 60;
    static int failures = 0;
    static double clock = 0;

    static Path traceFile() { return Paths.get(System.getenv("SK_TRACE_FILE")); }

    static void check(String what, boolean ok) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    static void finish(String name) {
        System.out.println(failures == 0 ? name + ": all checks passed" : name + ": " + failures + " check(s) failed");
        System.exit(failures == 0 ? 0 : 1);
    }

    /**
     * The test host's GL view: a GLES2 context of this size made current on this thread (the
     * host's GL thread) before the library's first nativeInit, as a GL view does.
     */
    static void openView(int width, int height) {
        check("a " + width + "x" + height + " GL context is current on the GL thread", TestGL.makeCurrent(width, height));
    }

    /** How many distinct colours a picture (RGBA bytes) has; a flat or empty one has 0 or 1. */
    static int colours(byte[] rgba) {
        if (rgba == null) return 0;
        java.util.HashSet<Integer> seen = new java.util.HashSet<>();
        for (int i = 0; i + 3 < rgba.length; i += 4)
            seen.add(((rgba[i] & 0xff) << 16) | ((rgba[i + 1] & 0xff) << 8) | (rgba[i + 2] & 0xff));
        return seen.size();
    }

    /** The mean absolute difference of two RGBA pictures of one size, per colour channel (0..255); -1 when they differ in size. */
    static double difference(byte[] a, byte[] b) {
        if (a == null || b == null || a.length != b.length) return -1;
        long sum = 0;
        for (int i = 0; i < a.length; i++)
            if (i % 4 != 3) sum += Math.abs((a[i] & 0xff) - (b[i] & 0xff));
        return sum / (a.length * 0.75);
    }

    static void frames(int n) {
        for (int i = 0; i < n; i++) {
            StagekitRenderer.nativeRender((float) STEP);
            clock += STEP;
        }
    }

    static List<String> trace() {
        try {
            return Files.readAllLines(traceFile(), StandardCharsets.UTF_8);
        } catch (IOException e) {
            System.out.println("cannot read the trace: " + e);
            return new ArrayList<>();
        }
    }

    /** Trace lines of these kinds, without their time stamps. */
    static List<String> traceOf(List<String> lines, String... kinds) {
        List<String> out = new ArrayList<>();
        for (String line : lines) {
            String[] p = line.split(" ", 3);
            if (p.length < 2) continue;
            for (String k : kinds)
                if (p[1].equals(k)) out.add(p.length == 3 ? p[1] + " " + p[2] : p[1]);
        }
        return out;
    }

    /** One event of a replay script, in the runner's terms. */
    record Event(double time, String kind, float x, float y, String arg) {}

    /** Reads a replay script (the README's format; screenshot and overlay lines are skipped here). */
    static List<Event> readReplay(Path path) throws IOException {
        List<Event> out = new ArrayList<>();
        double last = 0;
        for (String raw : Files.readAllLines(path)) {
            String line = raw.replaceAll("#.*", "").trim();
            if (line.isEmpty()) continue;
            String[] w = line.split("\\s+");
            double t = w[0].startsWith("+") ? last + Double.parseDouble(w[0].substring(1)) : Double.parseDouble(w[0]);
            last = t;
            float[] n = new float[Math.max(0, w.length - 2)];
            for (int i = 2; i < w.length; i++) {
                try {
                    n[i - 2] = Float.parseFloat(w[i]);
                } catch (NumberFormatException e) {
                    n[i - 2] = 0;
                }
            }
            switch (w[1]) {
                case "tap" -> {
                    out.add(new Event(t, "down", n[0], n[1], null));
                    out.add(new Event(t + 0.05, "up", n[0], n[1], null));
                }
                case "hold" -> {
                    out.add(new Event(t, "down", n[0], n[1], null));
                    out.add(new Event(t + Double.parseDouble(w[4]), "up", n[0], n[1], null));
                }
                case "drag" -> {
                    double d = w.length > 6 ? Double.parseDouble(w[6]) : 0.3;
                    out.add(new Event(t, "down", n[0], n[1], null));
                    int steps = Math.max(1, (int) Math.ceil(d / STEP - 1e-9));
                    for (int k = 1; k <= steps; k++) {
                        float f = (float) k / steps;
                        out.add(new Event(t + d * k / steps, "move", n[0] + (n[2] - n[0]) * f, n[1] + (n[3] - n[1]) * f, null));
                    }
                    out.add(new Event(t + d, "up", n[2], n[3], null));
                }
                case "down", "move", "up" -> out.add(new Event(t, w[1], n[0], n[1], null));
                case "back", "background", "foreground", "quit" -> out.add(new Event(t, w[1], 0, 0, null));
                case "host" -> out.add(new Event(t, "host", 0, 0, w[2] + (w.length > 3 ? " " + w[3].replace("\"", "") : "")));
                default -> { }
            }
        }
        // The runner keeps file order among events of one time.
        List<Event> sorted = new ArrayList<>(out);
        sorted.sort((a, b) -> Double.compare(a.time(), b.time()));
        return sorted;
    }

    /** Plays a replay on a surface of width x height (design 1024 x 768 stretched over it). */
    static void play(List<Event> events, int width, int height) {
        int next = 0;
        while (next < events.size()) {
            frames(1);
            while (next < events.size() && events.get(next).time() <= clock + 1e-6) {
                Event e = events.get(next++);
                float px = e.x() * width / 1024f, py = (768 - e.y()) * height / 768f;
                switch (e.kind()) {
                    case "down" -> StagekitRenderer.nativeTouchesBegin(0, px, py);
                    case "move" -> StagekitRenderer.nativeTouchesMove(0, px, py);
                    case "up" -> StagekitRenderer.nativeTouchesEnd(0, px, py);
                    case "back" -> StagekitRenderer.nativeKeyDown(4);
                    case "background" -> StagekitRenderer.nativeOnPause();
                    case "foreground" -> StagekitRenderer.nativeOnResume();
                    case "host" -> {
                        String[] p = e.arg().split(" ", 2);
                        switch (p[0]) {
                            case "ScaleMyView" -> AndroidJNI.ScaleMyView(p.length > 1 ? p[1] : "");
                            case "isAdColonyAdAvailable" -> AndroidJNI.isAdColonyAdAvailable();
                            case "AdColonyVideoShown" -> AndroidJNI.AdColonyVideoShown();
                            case "saveShareCallback" -> AndroidJNI.saveShareCallback();
                            default -> { }
                        }
                    }
                    case "quit" -> { return; }
                    default -> { }
                }
            }
        }
    }

    /** The trace has the log line `text` (written as: <seconds> log "<text>"). */
    static boolean traceLogged(String text) {
        String quoted = " log \"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
        for (String line : trace()) {
            int space = line.indexOf(' ');
            if (space > 0 && line.substring(space).equals(quoted)) return true;
        }
        return false;
    }

    static String fmt(double v) { return String.format(Locale.ROOT, "%.2f", v); }
}
