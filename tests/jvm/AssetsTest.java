import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import org.stagekit.lib.StagekitAssets;
import org.stagekit.lib.StagekitRenderer;

/**
 * Assets through the host's reader on a real JVM, as a phone reads them out of its package: the
 * library asks org.stagekit.lib.StagekitAssets for every asset (-Dstagekit.assets names a folder
 * or a zip). The game is driven from the launch through the title and the level screen into
 * level 1's opening; what it did (scenes, sounds, music, log lines, missing assets included) is
 * the trace's lines without their times.
 *
 * Usage: AssetsTest folder OUT   writes those lines to OUT
 *        AssetsTest zip REF      the same from the packed zip; the lines must equal REF's
 *        AssetsTest damaged      a truncated zip: no crash, every asset reported missing, and the
 *                                game still starts (without pictures the title has no buttons)
 * Exits 0 when every check passed.
 */
public class AssetsTest {
    static int failures = 0;
    // What the game did; HTTP replies are left out, as they arrive when the network answers.
    static final String[] KINDS = {"scene ", "transition ", "sound.", "music.", "volume.", "host.call ",
                                   "analytics.hit ", "store.set ", "notify ", "log \"[files]", "log \"[skeleton]",
                                   "log \"[texture]", "log \"[particles]", "log \"[audio]"};

    static void check(String what, boolean ok) {
        System.out.println((ok ? "ok   " : "FAIL ") + what);
        if (!ok) failures++;
    }

    static void frames(int n) {
        for (int i = 0; i < n; i++) StagekitRenderer.nativeRender(1.0f / 60);
    }

    // A tap at a design point on the 1024 x 768 surface (view pixels: y down).
    static void tap(float x, float y) {
        StagekitRenderer.nativeTouchesBegin(0, x, 768 - y);
        frames(3);
        StagekitRenderer.nativeTouchesEnd(0, x, 768 - y);
    }

    // The trace's lines of what the game did, without the time some hosts put first.
    static List<String> played() throws IOException {
        List<String> out = new ArrayList<>();
        for (String line : Files.readAllLines(Paths.get(System.getenv("SK_TRACE_FILE")), StandardCharsets.UTF_8)) {
            String l = line.matches("^[0-9]+\\.[0-9]+ .*") ? line.substring(line.indexOf(' ') + 1) : line;
            for (String kind : KINDS)
                if (l.startsWith(kind)) out.add(l);
        }
        return out;
    }

    public static void main(String[] args) throws Exception {
        String mode = args[0];
        JvmTestKit.openView(1024, 768);
        StagekitRenderer.loadLibrary();
        StagekitRenderer.nativeInit(1024, 768);
        frames(240);       // splash, title
        tap(845, 673);     // play
        frames(180);       // level screen
        tap(197, 116);     // the boat: level 1 after the loading picture
        frames(300);       // level 1's opening lines
        tap(668.8f, 107);  // its green button
        frames(120);

        List<String> lines = played();
        long missing = lines.stream().filter(l -> l.contains("[files] missing asset")).count();
        check("the host's reader was asked for the assets (" + StagekitAssets.readCount() + " reads)",
              StagekitAssets.readCount() > 20);
        check("the title reached", lines.contains("scene Main_Screen"));
        if (!mode.equals("damaged")) {
            check("the level screen and level 1 reached", lines.contains("scene Level_screen") && lines.contains("scene phase_1"));
        }
        if (mode.equals("folder")) {
            check("no asset missing from the folder", missing == 0);
            Files.write(Paths.get(args[1]), lines, StandardCharsets.UTF_8);
        } else if (mode.equals("zip")) {
            List<String> folder = Files.readAllLines(Paths.get(args[1]), StandardCharsets.UTF_8);
            check("no asset missing from the zip", missing == 0);
            check("the zip plays as the folder does (" + lines.size() + " lines against " + folder.size() + ")",
                  lines.equals(folder));
        } else {
            check("a damaged package reads as missing assets (" + missing + " reported)", missing > 20);
        }
        failures += JvmTestKit.failures;
        System.out.println(failures == 0 ? "AssetsTest " + mode + ": all checks passed"
                                         : "AssetsTest " + mode + ": " + failures + " check(s) failed");
        System.exit(failures == 0 ? 0 : 1);
    }
}
