// A small debug adapter on @vscode/debugadapter for the client's tests. Launch arguments steer it:
// `fail` refuses the launch, `stopOnEntry` stops once configured, `hangOnTerminate` never answers
// "terminate". With the argument --exit-at-start it ends before reading anything.
const { DebugSession, InitializedEvent, StoppedEvent, TerminatedEvent, ExitedEvent, OutputEvent, Thread, StackFrame, Source } = require("@vscode/debugadapter");

if (process.argv.includes("--exit-at-start")) process.exit(3);

class MockSession extends DebugSession {
  constructor() {
    super();
    this.configured = new Promise((resolve) => (this.markConfigured = resolve));
    this.program = "";
    this.nextId = 1;
    this.launchArgs = {};
  }

  initializeRequest(response) {
    response.body = { supportsConfigurationDoneRequest: true, supportsTerminateRequest: true, supportsFunctionBreakpoints: false };
    this.sendResponse(response);
    this.sendEvent(new InitializedEvent());
  }

  setBreakPointsRequest(response, args) {
    response.body = { breakpoints: (args.breakpoints || []).map((b) => ({ id: this.nextId++, verified: true, line: b.line })) };
    this.sendResponse(response);
  }

  configurationDoneRequest(response) {
    this.sendResponse(response);
    this.markConfigured();
  }

  async launchRequest(response, args) {
    this.launchArgs = args;
    this.program = args.program || "";
    if (args.fail) {
      this.sendErrorResponse(response, { id: 1001, format: "cannot launch {program}", variables: { program: this.program } });
      return;
    }
    await this.configured;
    this.sendResponse(response);
    this.sendEvent(new OutputEvent(`launched ${this.program}\n`, "stdout"));
    if (args.stopOnEntry) this.sendEvent(new StoppedEvent("entry", 1));
  }

  threadsRequest(response) {
    response.body = { threads: [new Thread(1, "main")] };
    this.sendResponse(response);
  }

  stackTraceRequest(response) {
    response.body = { stackFrames: [new StackFrame(7, "main", new Source("app.py", this.program), 3, 1)], totalFrames: 1 };
    this.sendResponse(response);
  }

  evaluateRequest(response, args) {
    response.body = { result: `${args.expression} in frame ${args.frameId}`, variablesReference: 0 };
    this.sendResponse(response);
  }

  continueRequest(response) {
    response.body = { allThreadsContinued: true };
    this.sendResponse(response);
    this.sendEvent(new ExitedEvent(0));
    this.sendEvent(new TerminatedEvent());
  }

  terminateRequest(response) {
    if (this.launchArgs.hangOnTerminate) return;
    this.sendResponse(response);
    this.sendEvent(new TerminatedEvent());
  }

  disconnectRequest(response) {
    this.sendResponse(response);
    setTimeout(() => process.exit(0), 10);
  }
}

DebugSession.run(MockSession);
