import org.stagekit.lib.StagekitRenderer;

/**
 * The JVM ends while the library has drawn: System.exit (or Runtime.halt) runs the process's exit
 * on the JVM's own thread, with every Java thread stopped, and the library must then touch
 * neither Java nor GL, nor crash in its static teardown. The test passes when the JVM exits 0.
 *
 * Usage: ExitTest MODE, MODE one of
 *   current     exit with the GL context current on the GL thread
 *   released    the context released first
 *   destroyed   the context destroyed first
 *   halt        Runtime.halt with the context current
 *   decoding    exit just after the title's play tap, while the level screen's pictures are being
 *               decoded on the library's threads through the host's asset reader (ExitTest
 *               decoding ASSETS: the folder it reads)
 *   nocontext   a host that makes no context: one log line says the library draws nothing
 */
public class ExitTest extends JvmTestKit {
    public static void main(String[] args) throws Exception {
        String mode = args[0];
        if (mode.equals("decoding")) System.setProperty("stagekit.assets", args[1]);
        boolean drawing = !mode.equals("nocontext");
        if (drawing) openView(1024, 768);
        StagekitRenderer.loadLibrary();
        StagekitRenderer.nativeInit(1024, 768);
        StagekitRenderer.nativeOnSurfaceChanged(1024, 768);
        frames(240);
        if (drawing) {
            check("the title drew", colours(TestGL.readPixels()) > 1000);
        } else {
            long lines = trace().stream().filter(l -> l.contains("the library draws nothing")).count();
            check("one line says the library draws nothing (" + lines + ")",
                  lines == 1 && traceLogged("[jni] no GL context is current at nativeInit: the library draws nothing"));
        }
        switch (mode) {
            case "released" -> TestGL.release();
            case "destroyed" -> TestGL.destroy();
            case "decoding" -> {
                int before = org.stagekit.lib.StagekitAssets.readCount();
                StagekitRenderer.nativeTouchesBegin(0, 845, 768 - 673);
                frames(3);
                StagekitRenderer.nativeTouchesEnd(0, 845, 768 - 673);
                frames(1);
                for (int i = 0; i < 2000 && org.stagekit.lib.StagekitAssets.readCount() == before; i++) Thread.sleep(1);
                check("the level screen's pictures are being read through the host", org.stagekit.lib.StagekitAssets.readCount() > before);
            }
            default -> { }
        }
        System.out.println(failures == 0 ? "exit " + mode + ": all checks passed" : "exit " + mode + ": " + failures + " check(s) failed");
        if (mode.equals("halt")) Runtime.getRuntime().halt(failures == 0 ? 0 : 1);
        System.exit(failures == 0 ? 0 : 1);
    }
}
