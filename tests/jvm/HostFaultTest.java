import java.util.List;
import org.stagekit.lib.StagekitAssets;
import org.stagekit.lib.StagekitRenderer;
import org.stagekit.lib.StagekitSound;

/**
 * One rule for the host's faults, with the faulty host classes (faulty/, first on the class
 * path): each asset read or asset check that throws costs that request one "[jni]" line, on the
 * engine thread and on the library's picture-decoding threads alike, and no other line about
 * the asset; each playEffect answered with 0 or a negative id is refused with one "[audio]" line,
 * and the effect counts as not started (no sound.play line, nothing asked of it later).
 *
 * Usage: HostFaultTest faulty ASSETS   (the folder the faulty reader reads)
 */
public class HostFaultTest extends JvmTestKit {
    public static void main(String[] args) throws Exception {
        System.setProperty("stagekit.assets", args[1]);
        openView(1024, 768);
        StagekitRenderer.loadLibrary();
        StagekitRenderer.nativeInit(1024, 768);
        frames(240);
        // Play: the level screen's pictures (one of them throws) are decoded ahead on worker
        // threads, then taken by the engine thread when the level screen is built.
        StagekitRenderer.nativeTouchesBegin(0, 845, 768 - 673);
        frames(3);
        StagekitRenderer.nativeTouchesEnd(0, 845, 768 - 673);
        frames(150);
        List<String> lines = trace();
        check("the level screen came", lines.stream().anyMatch(l -> l.endsWith(" scene Level_screen")));

        int reads = StagekitAssets.readThrows(), checks = StagekitAssets.checkThrows();
        long readLines = count(lines, "[jni] org/stagekit/lib/StagekitAssets.read for \\\"" + StagekitAssets.THROWING_READ
                                          + "\\\": threw an exception; the asset counts as missing");
        long checkLines = count(lines, "[jni] org/stagekit/lib/StagekitAssets.exists for \\\"" + StagekitAssets.THROWING_CHECK
                                           + "\\\": threw an exception; the asset counts as missing");
        check("the reader threw on a worker and on the engine thread (" + reads + " times)", reads >= 2);
        check("one [jni] line per throwing read (" + readLines + " for " + reads + ")", readLines == reads);
        check("the check threw (" + checks + " times)", checks >= 1);
        check("one [jni] line per throwing check (" + checkLines + " for " + checks + ")", checkLines == checks);
        check("no [files] line for either",
              lines.stream().noneMatch(l -> l.contains("[files]") && (l.contains(StagekitAssets.THROWING_READ)
                                                                        || l.contains(StagekitAssets.THROWING_CHECK))));

        int refused = StagekitSound.refused();
        long audioLines = lines.stream().filter(l -> l.contains(" log \"[audio] org/stagekit/lib/StagekitSound.playEffect answered ")).count();
        check("plays answered 0 or -1 (" + refused + ")", refused >= 2);
        check("one [audio] line per refused play (" + audioLines + " for " + refused + ")", audioLines == refused);
        check("a refused effect is not started: no sound.play line for it",
              lines.stream().noneMatch(l -> l.contains(" sound.play ") && (l.contains(StagekitSound.ZERO) || l.contains(StagekitSound.NEGATIVE))));
        check("nothing is asked later of a refused effect (no id 0 or -1 in a call): " + StagekitSound.calls(),
              StagekitSound.calls().stream().noneMatch(c -> c.matches(".*\\((0|-1)\\)")));
        finish("host faults");
    }

    static long count(List<String> lines, String text) {
        return lines.stream().filter(l -> l.endsWith(" log \"" + text + "\"")).count();
    }
}
