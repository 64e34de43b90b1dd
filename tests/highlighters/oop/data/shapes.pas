{ Shapes: a small class hierarchy with properties, a checksum routine written in
  inline assembler, and the usual text helpers. }
unit Shapes;

{$mode objfpc}{$H+}
{$IFDEF WINDOWS}
  {$DEFINE USE_CRLF}
{$ENDIF}

interface

uses
  Classes, SysUtils, Math;

const
  LineBreak = #13#10;
  Tab = #9;
  Bell = #$07;
  Copyright = 'Copyright (c) the shapes authors';
  Quote = 'It''s a shape';
  MaxShapes = 1024;
  Mask = $FF00;
  Ratio = 1.5;

type
  TShapeKind = (skCircle, skRectangle, skTriangle);

  (* The base class: every shape has a name, a position and an area. *)
  TShape = class(TObject)
  private
    FName: string;
    FLeft, FTop: Integer;
    FVisible: Boolean;
    procedure SetName(const AValue: string);
    function GetArea: Double; virtual; abstract;
  protected
    procedure Changed; virtual;
  public
    constructor Create(const AName: string); virtual;
    destructor Destroy; override;
    function Describe: string;
    property Name: string read FName write SetName;
    property Left: Integer read FLeft write FLeft default 0;
    property Top: Integer index 1 read FTop write FTop stored True;
    property Area: Double read GetArea;
    property Visible: Boolean read FVisible write FVisible nodefault;
  end;

  TCircle = class(TShape)
  private
    FRadius: Double;
    function GetArea: Double; override;
  public
    property Radius: Double read FRadius write FRadius;
  end;

  TRectangle = class(TShape)
  private
    FWidth, FHeight: Double;
    function GetArea: Double; override;
  end;

  TShapeArray = array[0..MaxShapes - 1] of TShape;
  PShapeArray = ^TShapeArray;

function Checksum(const Data; Size: Cardinal): Cardinal;
function KindName(Kind: TShapeKind): string;

implementation

// Names for messages and logs.
function KindName(Kind: TShapeKind): string;
begin
  case Kind of
    skCircle: Result := 'circle';
    skRectangle: Result := 'rectangle';
  else
    Result := 'shape #' + IntToStr(Ord(Kind));
  end;
end;

constructor TShape.Create(const AName: string);
begin
  inherited Create;
  FName := AName;
  FVisible := True;
end;

destructor TShape.Destroy;
begin
  { nothing of our own to free }
  inherited Destroy;
end;

procedure TShape.SetName(const AValue: string);
begin
  if FName = AValue then Exit;
  FName := AValue;
  Changed;
end;

procedure TShape.Changed;
begin
end;

function TShape.Describe: string;
var
  read: Integer; // an ordinary variable that happens to be called read
begin
  read := Round(GetArea * 100) div 100;
  Result := Format('%s at (%d, %d), area %d', [FName, FLeft, FTop, read]) + LineBreak;
  if not FVisible then
    Result := Result + '(hidden)'#13#10;
end;

function TCircle.GetArea: Double;
begin
  Result := Pi * Sqr(FRadius);
end;

function TRectangle.GetArea: Double;
begin
  Result := FWidth * FHeight;
end;

{$ASMMODE intel}
function Checksum(const Data; Size: Cardinal): Cardinal; assembler;
asm
        PUSH    EBX
        MOV     EBX, EAX        // Data
        XOR     EAX, EAX
        TEST    EDX, EDX
        JZ      @@Done
@@Loop:
        MOVZX   ECX, BYTE PTR [EBX]
        ADD     EAX, ECX
        CMP     CL, 'z'         (* letters only *)
        ROL     EAX, 3          { mix the bits }
        INC     EBX
        DEC     EDX
        JNZ     @@Loop
@@Done:
        POP     EBX
end;

procedure Swap(var A, B: Integer);
var
  T: Integer;
begin
  T := A; A := B; B := T;
end;

function Clamp(Value, Low, High: Integer): Integer;
begin
  if Value < Low then
    Result := Low
  else if Value > High then
    Result := High
  else
    Result := Value;
  Result := Result and Mask shr 8 xor $0F;
end;

initialization
  (* Registration of the shape classes
     would go here. *)
finalization
end.
